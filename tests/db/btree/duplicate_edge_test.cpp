// Duplicate keys refused across the edge of a leaf: the equal key is the
// first entry of the next leaf or the last entry of the previous one, in
// trees built by the engine itself on small pages, for bt_insert and for
// bt_replace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "db/btree/tree.h"
#include "tests/db/btree/engine_fixture.h"
#include "tests/db/btree/leaf_chain.h"

namespace {

constexpr int kPage = 64;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

class DuplicateEdge : public EngineTest {
 protected:
  void TearDown() override {
    // The close also finds any page left pinned.
    if (f_ != nullptr) {
      EXPECT_EQ(bt_close(f_), 1);
    }
    EngineTest::TearDown();
  }
  void create() {
    path_ = dir.path("edge.idx");
    f_ = bt_create(path_.c_str(), nullptr, kPage);
    ASSERT_NE(f_, nullptr);
  }
  std::vector<unsigned char> flushed() {
    EXPECT_EQ(bt_flush(f_), 1);
    return read_file_bytes(path_);
  }
  // The leaf and position where the descent for (key, record) ends.
  std::pair<uint32_t, int> landing(const std::string& key, int32_t record) {
    uint32_t leaf = 0;
    PageSearch at{};
    EXPECT_EQ(descend_to_leaf(f_, reinterpret_cast<const unsigned char*>(key.data()),
                              uint16_t(key.size()), record, &leaf, &at, kSiteTreeSearch),
              1);
    return {leaf, at.position};
  }
  int replace(const ChainEntry& old, const std::string& key, int32_t record) {
    return bt_replace(f_, old.key.data(), uint16_t(old.key.size()), old.record, key.data(),
                      uint16_t(key.size()), record, 0);
  }
  // bt_insert and bt_replace (from an entry at either end of the index,
  // but not from `own`, whose key may take the new entry) of (key, record)
  // with duplicates refused: each must be refused as a duplicate.
  void expect_refused(const std::vector<ChainLeaf>& chain, const std::string& key, int32_t record,
                      const ChainEntry& own, const std::string& where) {
    bt_error_kind = bt_error_site = 0;
    EXPECT_EQ(bt_insert(f_, key.data(), uint16_t(key.size()), record, 0), -1) << where;
    EXPECT_EQ(bt_error_kind, kErrDuplicateKey) << where;
    EXPECT_EQ(bt_error_site, kSitePageInsert) << where;
    for (const ChainEntry& old : {chain.front().entries.front(), chain.back().entries.back()}) {
      if (old.key == own.key && old.record == own.record) continue;
      bt_error_kind = bt_error_site = 0;
      EXPECT_EQ(replace(old, key, record), -1) << where << ", replacing " << old.key;
      EXPECT_EQ(bt_error_kind, kErrDuplicateKey) << where << ", replacing " << old.key;
      EXPECT_EQ(bt_error_site, kSitePageInsert) << where << ", replacing " << old.key;
    }
  }

  std::string path_;
  IndexFile* f_ = nullptr;
};

// Distinct keys: an entry just before the first entry of a leaf, with its
// key, lands at the end of the previous leaf.
TEST_F(DuplicateEdge, EqualKeyFirstInTheNextLeaf) {
  create();
  for (int i = 0; i < 60; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "k%03d", i);
    ASSERT_EQ(insert(f_, k, i * 10, 0), 1);
  }
  std::vector<unsigned char> before = flushed();
  std::vector<ChainLeaf> chain = read_leaf_chain(path_);
  ASSERT_GE(chain.size(), 4u);
  for (size_t b = 0; b + 1 < chain.size(); ++b) {
    const ChainLeaf& left = chain[b];
    const ChainEntry& first = chain[b + 1].entries.front();
    // "K012" equals "k012" under the handle's comparator.
    std::string key = upper(first.key);
    std::string where = "before " + first.key;
    ASSERT_EQ(landing(key, first.record - 1), std::make_pair(left.page, int(left.entries.size())))
        << where;
    expect_refused(chain, key, first.record - 1, first, where);
  }
  EXPECT_EQ(flushed(), before);
  // The entry at the front of a leaf may still move in front of its old
  // place, to the end of the previous leaf: it is its own only equal key.
  ChainEntry first = chain[2].entries.front();
  ASSERT_EQ(replace(first, upper(first.key), first.record - 1), 1);
  int32_t rec = first.record - 1;
  EXPECT_EQ(bt_find_entry(f_, first.key.data(), uint16_t(first.key.size()), &rec), 2);
  rec = first.record;
  EXPECT_EQ(bt_find_entry(f_, first.key.data(), uint16_t(first.key.size()), &rec), 3);
}

// Runs of equal keys (inserted with duplicates allowed): after the first
// entry of a leaf is deleted its separator stays, so an entry of the run
// that sorts between the separator and the leaf's new first entry lands at
// position 0, with the equal keys all in the previous leaf.
TEST_F(DuplicateEdge, EqualKeyLastInThePreviousLeaf) {
  create();
  for (int i = 0; i < 30; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "r%02d", i);
    for (int32_t r = 0; r < 3; ++r) ASSERT_EQ(insert(f_, k, r, 1), 1);
  }
  flushed();
  std::vector<ChainLeaf> chain = read_leaf_chain(path_);
  // A leaf whose first entry ends a run that began in the previous leaf,
  // with at least two entries of other keys behind it.
  size_t b = 1;
  auto fits = [&](size_t i) {
    const std::vector<ChainEntry>& l = chain[i - 1].entries;
    const std::vector<ChainEntry>& r = chain[i].entries;
    return r.size() >= 3 && l.back().key == r[0].key && r[1].key != r[0].key;
  };
  while (b + 1 < chain.size() && !fits(b)) ++b;
  ASSERT_LT(b + 1, chain.size()) << "no leaf starts with the end of a run";
  ChainEntry gone = chain[b].entries.front();
  ASSERT_EQ(bt_delete(f_, gone.key.data(), uint16_t(gone.key.size()), gone.record), 1);
  std::vector<unsigned char> before = flushed();
  chain = read_leaf_chain(path_);
  ASSERT_EQ(landing(gone.key, gone.record), std::make_pair(chain[b].page, 0));
  ASSERT_NE(chain[b].entries.front().key, gone.key);
  expect_refused(chain, upper(gone.key), gone.record, gone,
                 "after " + chain[b - 1].entries.back().key);
  EXPECT_EQ(flushed(), before);
}

}  // namespace
