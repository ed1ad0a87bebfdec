// Replacement: the in-leaf exchange, the equal-entries case, the duplicate
// and not-found failures, and replacements that cross leaves.
#include <algorithm>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "tests/db/btree/delete_fixture.h"

namespace {

std::string key_of(int i) {
  return "key" + std::to_string(1000 + i);  // 7 bytes, ascending with i
}

class Replace : public DeleteTest {
 protected:
  void SetUp() override {
    DeleteTest::SetUp();
    file_ = path("r.idx");
    h_ = bt_create(file_.c_str(), nullptr, 512);
    ASSERT_NE(h_, nullptr);
    // 100 entries with keys of 7 bytes: several leaves under one root.
    for (int i = 0; i < 100; i += 1) ASSERT_EQ(bt_insert(h_, key_of(i).data(), 7, i, 0), 1);
    ASSERT_EQ(bt_flush(h_), 1);
  }
  void TearDown() override {
    if (h_ != nullptr) {
      EXPECT_EQ(bt_close(h_), 1);
    }
    DeleteTest::TearDown();
  }
  int replace(const std::string& ok, int32_t orec, const std::string& nk, int32_t nrec,
              int dup = 0) {
    return bt_replace(h_, ok.data(), uint16_t(ok.size()), orec, nk.data(), uint16_t(nk.size()),
                      nrec, dup);
  }
  std::vector<unsigned char> flushed() {
    EXPECT_EQ(bt_flush(h_), 1);
    return read_file_bytes(file_);
  }
  std::string file_;
  IndexFile* h_ = nullptr;
};

TEST_F(Replace, WithinOneLeafChangesNoOtherPage) {
  std::vector<unsigned char> before = flushed();
  uint16_t page = 512;
  // key1050 -> key1050a keeps its place between key1050 and key1051.
  ASSERT_EQ(replace(key_of(50), 50, key_of(50) + "a", 5000), 1);
  EXPECT_EQ(bt_operation, kOpReplace);
  std::vector<unsigned char> after = flushed();
  ASSERT_EQ(after.size(), before.size());
  int changed_pages = 0;
  for (size_t p = 1; p < before.size() / page; ++p)
    changed_pages +=
        !std::equal(before.begin() + long(p * page), before.begin() + long((p + 1) * page),
                    after.begin() + long(p * page));
  EXPECT_EQ(changed_pages, 1);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + page, after.begin()));
  int32_t rec = 0;
  EXPECT_EQ(bt_find(h_, (key_of(50) + "a").data(), 8, &rec), 2);
  EXPECT_EQ(rec, 5000);
  rec = 50;
  EXPECT_EQ(bt_find_entry(h_, key_of(50).data(), 7, &rec), kBtNextGreater);
  EXPECT_NE(rec, 50);
}

TEST_F(Replace, EqualEntriesStepTheCursorOnAndChangeNothing) {
  std::vector<unsigned char> before = flushed();
  IndexFile* other = bt_open(file_.c_str(), nullptr);
  ASSERT_NE(other, nullptr);
  int32_t rec = 0;
  ASSERT_EQ(bt_find(h_, key_of(40).data(), 7, &rec), kBtFound);
  ASSERT_EQ(bt_find(other, key_of(40).data(), 7, &rec), kBtFound);
  // "KEY1040" equals "key1040" under the handle's comparator.
  ASSERT_EQ(replace(key_of(40), 40, "KEY1040", 40), 1);
  EXPECT_EQ(bt_current(h_, &rec), 1);
  EXPECT_EQ(rec, 41);
  EXPECT_EQ(bt_current(other, &rec), 1);  // only the caller's cursor moves
  EXPECT_EQ(rec, 40);
  EXPECT_EQ(flushed(), before);
  // With the cursor elsewhere nothing moves; an unknown entry fails.
  ASSERT_EQ(replace(key_of(70), 70, key_of(70), 70), 1);
  EXPECT_EQ(bt_current(h_, &rec), 1);
  EXPECT_EQ(rec, 41);
  EXPECT_EQ(replace(key_of(70), 71, key_of(70), 71), -1);
  EXPECT_EQ(bt_error_kind, kErrNotFound);
  // On the last entry the cursor steps to the end, which is no failure.
  ASSERT_EQ(bt_find(h_, key_of(99).data(), 7, &rec), kBtFound);
  EXPECT_EQ(replace(key_of(99), 99, key_of(99), 99), 1);
  EXPECT_EQ(bt_current(h_, &rec), kBtAtEnd);
  EXPECT_EQ(bt_close(other), 1);
}

// Replacing an entry by itself steps the cursor on only when it stands on
// that very entry: at every slot of every leaf (the edges included), among
// entries whose keys are equal and whose records differ, and with the
// cursor on the neighbour instead.
TEST_F(Replace, AnEntryReplacedByItselfStepsOnlyACursorOnIt) {
  std::vector<std::pair<std::string, int32_t>> entries;  // in the tree's order
  for (int i = 0; i < 100; ++i) entries.emplace_back(key_of(i), i);
  // Three more records under each of keys 20 .. 59, the key written in
  // capitals for some: equal under the handle's comparator.
  for (int i = 20; i < 60; ++i)
    for (int32_t r = 1000; r < 1003; ++r) {
      std::string k = key_of(i);
      if (r == 1001) k[0] = 'K';
      ASSERT_EQ(bt_insert(h_, k.data(), uint16_t(k.size()), r * 100 + i, 1), 1);
      entries.emplace_back(key_of(i), r * 100 + i);
    }
  std::sort(entries.begin(), entries.end());
  std::vector<unsigned char> before = flushed();
  auto stand_on = [&](size_t j) {
    int32_t rec = entries[j].second;
    ASSERT_EQ(bt_find_entry(h_, entries[j].first.data(), 7, &rec), kBtFound) << j;
  };
  for (size_t j = 0; j < entries.size(); ++j) {
    const auto& [k, r] = entries[j];
    stand_on(j);
    ASSERT_EQ(replace(k, r, k, r, 1), 1) << j;
    int32_t rec = 0;
    if (j + 1 == entries.size()) {
      EXPECT_EQ(bt_current(h_, &rec), kBtAtEnd);
      continue;
    }
    ASSERT_EQ(bt_current(h_, &rec), 1) << j;
    EXPECT_EQ(rec, entries[j + 1].second) << j;
    stand_on(j + 1);
    ASSERT_EQ(replace(k, r, k, r, 1), 1) << j;
    ASSERT_EQ(bt_current(h_, &rec), 1) << j;
    EXPECT_EQ(rec, entries[j + 1].second) << j;
  }
  EXPECT_EQ(flushed(), before);
}

TEST_F(Replace, FailuresKeepTheOldEntry) {
  std::vector<unsigned char> before = flushed();
  struct Case {
    const char* name;
    std::string old_key;
    int32_t old_record;
    std::string new_key;
    int32_t new_record;
    int duplicates;
    BtErrorKind kind;
    BtErrorSite site;
  } cases[] = {
      {"new entry exists", key_of(10), 10, key_of(11), 11, 1, kErrEntryExists, kSitePageInsert},
      {"equal key before, refused", key_of(10), 10, key_of(30), 31, 0, kErrDuplicateKey,
       kSitePageInsert},
      {"old entry missing", key_of(10), 11, key_of(10) + "b", 1, 1, kErrNotFound, kSiteTreeSearch},
  };
  for (const Case& c : cases) {
    bt_error_kind = bt_error_site = 0;
    EXPECT_EQ(replace(c.old_key, c.old_record, c.new_key, c.new_record, c.duplicates), -1)
        << c.name;
    EXPECT_EQ(bt_error_kind, c.kind) << c.name;
    EXPECT_EQ(bt_error_site, c.site) << c.name;
    EXPECT_EQ(bt_operation, kOpReplace) << c.name;
  }
  EXPECT_EQ(flushed(), before);
  // A new key longer than the page allows: -1 without an error kind.
  bt_error_kind = kErrNone;
  std::string huge(512 - 27, 'z');
  EXPECT_EQ(replace(key_of(10), 10, huge, 10), -1);
  EXPECT_EQ(bt_error_kind, kErrNone);
  EXPECT_EQ(flushed(), before);
}

// With duplicates refused, an entry may still change its record number: the
// only equal key beside the new entry is the one being replaced.
TEST_F(Replace, NewRecordNumberUnderTheSameKey) {
  ASSERT_EQ(replace(key_of(20), 20, key_of(20), 2000, 0), 1);
  int32_t rec = 0;
  EXPECT_EQ(bt_find(h_, key_of(20).data(), 7, &rec), kBtFound);
  EXPECT_EQ(rec, 2000);
  ASSERT_EQ(replace(key_of(20), 2000, key_of(20), -5, 0), 1);
  EXPECT_EQ(bt_find(h_, key_of(20).data(), 7, &rec), kBtNextGreater);  // -5 lies before record 0
  EXPECT_EQ(bt_prev(h_, &rec), 1);
  EXPECT_EQ(rec, -5);
}

// Replacements that move an entry to another leaf, with a second handle's
// cursor on the entry being replaced; the empty index.
TEST_F(Replace, AcrossLeavesTheCursorLandsOnTheFollower) {
  IndexFile* w = bt_open(file_.c_str(), nullptr);
  ASSERT_NE(w, nullptr);
  std::vector<WalkedEntry> model;
  for (int i = 0; i < 100; ++i) model.push_back({key_of(i), i});
  int32_t rec;
  for (int i = 0; i < 60; ++i) {
    // key_of(i) -> key_of(i + 100): from the front of the index to its end.
    rec = i;
    ASSERT_EQ(bt_find_entry(w, key_of(i).data(), 7, &rec), kBtFound);
    ASSERT_EQ(replace(key_of(i), i, key_of(i + 100), i + 100), 1) << i;
    ASSERT_EQ(bt_current(w, &rec), 1);
    ASSERT_EQ(rec, i + 1);
    model.erase(model.begin());
    model.push_back({key_of(i + 100), i + 100});
  }
  EXPECT_EQ(walk_forward(h_), model);
  EXPECT_EQ(bt_close(w), 1);
  for (const WalkedEntry& e : model) ASSERT_EQ(bt_delete(h_, e.key.data(), 7, e.record), 1);
  EXPECT_EQ(replace(key_of(1), 1, key_of(2), 2), -1);
  EXPECT_EQ(bt_error_kind, kErrEmpty);
}

}  // namespace
