// Deletion: freeing leaves, the merge mark, root shrink, the free list,
// error kinds and sites, and the cursors of other handles.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "tests/db/btree/delete_fixture.h"

namespace {

// A key of `len` bytes that starts with `stem` and is padded with `fill`.
std::string padded(const std::string& stem, size_t len, char fill = 'x') {
  std::string k = stem;
  k.resize(len, fill);
  return k;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

int bytewise(const unsigned char* a, uint16_t a_len, const unsigned char* b, uint16_t b_len) {
  for (uint16_t i = 0; i < a_len && i < b_len; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a_len == b_len ? 0 : (a_len < b_len ? -1 : 1);
}

using DeleteBasics = DeleteTest;

TEST_F(DeleteBasics, OnlyEntryFreesTheLeafAndEmptiesTheIndex) {
  IndexFile* h = bt_create(path("one.idx").c_str(), nullptr, 512);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(bt_insert(h, "A", 1, 7, 0), 1);
  ASSERT_EQ(bt_delete(h, "A", 1, 7), 1);
  EXPECT_EQ(bt_operation, kOpDelete);
  ASSERT_EQ(bt_flush(h), 1);
  std::vector<unsigned char> f = read_file_bytes(path("one.idx"));
  HeaderImage hd = header_of(f);
  EXPECT_EQ(hd.root_page, 0u);
  EXPECT_EQ(hd.first_leaf, 0u);
  EXPECT_EQ(hd.last_leaf, 0u);
  EXPECT_EQ(hd.height, 0);
  EXPECT_EQ(hd.last_page, 1u);
  EXPECT_EQ(f.size(), 1024u);  // the freed page stays in the file
  EXPECT_EQ(free_chain(f), std::vector<uint32_t>{1});
  EXPECT_EQ(le32(f, 512), 0u);  // leftmost_child of a free page
  int32_t rec;
  EXPECT_EQ(bt_find(h, "A", 1, &rec), kBtAtEnd);
  // The freed page is the one the next insertion takes.
  ASSERT_EQ(bt_insert(h, "B", 1, 8, 0), 1);
  ASSERT_EQ(bt_flush(h), 1);
  f = read_file_bytes(path("one.idx"));
  EXPECT_EQ(header_of(f).root_page, 1u);
  EXPECT_EQ(header_of(f).free_list, 0u);
  EXPECT_EQ(header_of(f).last_page, 1u);
  EXPECT_EQ(bt_close(h), 1);
}

TEST_F(DeleteBasics, FailuresReportKindAndSiteAndChangeNothing) {
  IndexFile* h = bt_create(path("fail.idx").c_str(), nullptr, 512);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(bt_delete(h, "A", 1, 1), -1);
  EXPECT_EQ(bt_error_kind, kErrEmpty);
  EXPECT_EQ(bt_error_site, kSiteDeleteEmpty);
  EXPECT_EQ(bt_operation, kOpDelete);
  for (int i = 0; i < 300; ++i) {
    std::string k = padded("k" + std::to_string(i), 12);
    ASSERT_EQ(bt_insert(h, k.data(), uint16_t(k.size()), i, 0), 1);
  }
  ASSERT_EQ(bt_flush(h), 1);
  std::vector<unsigned char> before = read_file_bytes(path("fail.idx"));
  struct Case {
    std::string key;
    int32_t record;
  } cases[] = {{padded("k17", 12), 18}, {padded("k17", 13), 17}, {"", 0}, {padded("zz", 12), 1}};
  for (const Case& c : cases) {
    bt_error_kind = bt_error_site = 0;
    EXPECT_EQ(bt_delete(h, c.key.data(), uint16_t(c.key.size()), c.record), -1) << c.key;
    EXPECT_EQ(bt_error_kind, kErrNotFound) << c.key;
    EXPECT_EQ(bt_error_site, kSiteDeleteLeaf) << c.key;
  }
  ASSERT_EQ(bt_flush(h), 1);
  EXPECT_EQ(read_file_bytes(path("fail.idx")), before);
  EXPECT_EQ(bt_delete(nullptr, "A", 1, 1), -1);
  EXPECT_EQ(bt_error_kind, kErrBadHandle);
  EXPECT_EQ(bt_error_site, kSiteValidate);
  EXPECT_EQ(bt_close(h), 1);
}

// A root branch over two leaves: A (page 2) with ten 20-byte keys, using
// 280 bytes of entries and keys, and B (page 3) with three entries. With
// 512-byte pages the merge mark is 372: deleting B's last entry merges B
// into A exactly when 280 + what B's other two entries use + 16 is below it.
struct MergeCase {
  const char* name;
  std::string b0;  // B's first key (record 100)
  size_t b1_length;
  bool merged;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

class MergeMark : public DeleteTest, public ::testing::WithParamInterface<MergeCase> {};

std::string a_key(int i) {
  return padded("a" + std::to_string(10 + i), 20);
}

TEST_P(MergeMark, MergesOnlyBelowTheMark) {
  const MergeCase& c = GetParam();
  std::vector<BuiltEntry> a;
  for (int i = 0; i < 10; ++i) a.push_back({a_key(i), i, 0});
  std::string b1 = padded("b1", c.b1_length);
  std::string b2 = padded("c2", 10);
  FileImage img(512, 3);
  img.header(1, 2, 3, 0, 2);
  img.branch(1, 2, 0, 0, {{c.b0, 100, 3}});
  img.leaf(2, 0, 3, a);
  img.leaf(3, 2, 0, {{c.b0, 100, 0}, {b1, 101, 0}, {b2, 102, 0}});
  ASSERT_TRUE(img.write(path("m.idx")));

  IndexFile* h = bt_open(path("m.idx").c_str(), nullptr);
  IndexFile* watcher = bt_open(path("m.idx").c_str(), nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(watcher, nullptr);
  int32_t rec = 101;
  ASSERT_EQ(bt_find_entry(watcher, b1.data(), uint16_t(b1.size()), &rec), 2);
  ASSERT_EQ(bt_delete(h, b2.data(), uint16_t(b2.size()), 102), 1);
  ASSERT_EQ(bt_flush(h), 1);

  std::vector<unsigned char> f = read_file_bytes(path("m.idx"));
  HeaderImage hd = header_of(f);
  if (c.merged) {
    // B went into A, the root was left with one child and gave way to it.
    EXPECT_EQ(hd.root_page, 2u);
    EXPECT_EQ(hd.height, 1);
    EXPECT_EQ(hd.first_leaf, 2u);
    EXPECT_EQ(hd.last_leaf, 2u);
    EXPECT_EQ(le16(f, 2 * 512 + 12), 12);
    EXPECT_EQ(le32(f, 2 * 512 + 8), 0u);  // A has no right neighbour any more
    // The root was freed after B: most recently freed first.
    EXPECT_EQ(free_chain(f), (std::vector<uint32_t>{1, 3}));
  } else {
    EXPECT_EQ(hd.root_page, 1u);
    EXPECT_EQ(hd.height, 2);
    EXPECT_EQ(le16(f, 3 * 512 + 12), 2);
    EXPECT_EQ(le16(f, 2 * 512 + 12), 10);
    EXPECT_TRUE(free_chain(f).empty());
  }
  EXPECT_EQ(f.size(), 4u * 512);
  // The other handle's cursor stayed on its entry wherever it went.
  EXPECT_EQ(bt_current(watcher, &rec), 1);
  EXPECT_EQ(rec, 101);
  EXPECT_EQ(current_key(watcher), b1);
  // Every key comes back byte for byte.
  std::vector<WalkedEntry> want;
  for (int i = 0; i < 10; ++i) want.push_back({a_key(i), i});
  want.push_back({c.b0, 100});
  want.push_back({b1, 101});
  EXPECT_EQ(walk_forward(h), want);
  EXPECT_EQ(bt_close(watcher), 1);
  EXPECT_EQ(bt_close(h), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeMark,
                         ::testing::Values(
                             // 280 + (16 + 19 + 40) + 16 = 371.
                             MergeCase{"Combined371Merges", padded("b0", 19), 40, true},
                             // 280 + (16 + 20 + 40) + 16 = 372.
                             MergeCase{"Combined372Stays", padded("b0", 20), 40, false},
                             // B's first key has the bytes of A's last one and shares them: 352.
                             MergeCase{"ByteEqualKeyShares", a_key(9), 40, true},
                             // Equal to A's last key only when letter case is ignored: the bytes
                             // differ, nothing is shared, 372.
                             MergeCase{"CaseEqualKeySharesNothing", upper(a_key(9)), 40, false}),
                         [](const ::testing::TestParamInfo<MergeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(DeleteBasics, FirstEntryOfALeafKeepsTheSeparator) {
  std::vector<BuiltEntry> a, b;
  for (int i = 0; i < 10; ++i) a.push_back({a_key(i), i, 0});
  for (int i = 0; i < 10; ++i) b.push_back({padded("b" + std::to_string(10 + i), 20), 100 + i, 0});
  FileImage img(512, 3);
  img.header(1, 2, 3, 0, 2);
  img.branch(1, 2, 0, 0, {{b[0].key, 100, 3}});
  img.leaf(2, 0, 3, a);
  img.leaf(3, 2, 0, b);
  ASSERT_TRUE(img.write(path("s.idx")));
  std::vector<unsigned char> root_before = read_file_bytes(path("s.idx"));
  root_before = std::vector<unsigned char>(root_before.begin() + 512, root_before.begin() + 1024);

  IndexFile* h = bt_open(path("s.idx").c_str(), nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(bt_delete(h, b[0].key.data(), 20, 100), 1);
  ASSERT_EQ(bt_flush(h), 1);
  std::vector<unsigned char> f = read_file_bytes(path("s.idx"));
  EXPECT_EQ(std::vector<unsigned char>(f.begin() + 512, f.begin() + 1024), root_before);
  int32_t rec = 100;
  EXPECT_EQ(bt_find_entry(h, b[0].key.data(), 20, &rec), kBtNextGreater);
  EXPECT_EQ(rec, 101);
  EXPECT_EQ(bt_delete(h, b[0].key.data(), 20, 100), -1);
  EXPECT_EQ(bt_error_kind, kErrNotFound);
  ASSERT_EQ(bt_insert(h, b[0].key.data(), 20, 100, 0), 1);
  rec = 100;
  EXPECT_EQ(bt_find_entry(h, b[0].key.data(), 20, &rec), kBtFound);
  EXPECT_EQ(bt_close(h), 1);
}

// Cursors of a second handle when entries near them are deleted.
TEST_F(DeleteBasics, CursorsLandOnTheFollowingEntry) {
  IndexFile* h = bt_create(path("c.idx").c_str(), bytewise, 128);
  ASSERT_NE(h, nullptr);
  IndexFile* w = bt_open(path("c.idx").c_str(), bytewise);
  ASSERT_NE(w, nullptr);
  std::vector<std::string> keys;
  for (int i = 0; i < 200; ++i) keys.push_back(padded("k" + std::to_string(1000 + i), 9));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(bt_insert(h, keys[i].data(), 9, i, 0), 1);
  auto put_on = [&](int i) {
    int32_t rec = i;
    ASSERT_EQ(bt_find_entry(w, keys[i].data(), 9, &rec), kBtFound);
  };
  auto erase = [&](int i) { ASSERT_EQ(bt_delete(h, keys[i].data(), 9, i), 1); };
  int32_t rec;
  // Deleting the entry under the cursor: the cursor reads the next one,
  // across leaves and merges, until nothing follows.
  put_on(0);
  for (int i = 0; i < 199; ++i) {
    erase(i);
    ASSERT_EQ(bt_current(w, &rec), 1) << i;
    ASSERT_EQ(rec, i + 1);
    ASSERT_EQ(current_key(w), keys[i + 1]);
  }
  erase(199);
  EXPECT_EQ(bt_current(w, &rec), kBtAtEnd);
  EXPECT_EQ(bt_prev(w, &rec), kBtAtStart);  // the index is empty now
  // Deleting entries before and after the cursor leaves it on its entry.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(bt_insert(h, keys[i].data(), 9, i, 0), 1);
  put_on(120);
  for (int i = 0; i < 200; ++i) {
    if (i == 120) continue;
    erase(i);
    ASSERT_EQ(bt_current(w, &rec), 1) << i;
    ASSERT_EQ(rec, 120) << i;
  }
  EXPECT_EQ(bt_next(w, &rec), kBtAtEnd);
  EXPECT_EQ(bt_close(w), 1);
  EXPECT_EQ(bt_close(h), 1);
}

// Emptying a tree of several levels and filling it again: every page goes
// to the free list, the file keeps its size, and pages come back most
// recently freed first before the file grows.
TEST_F(DeleteBasics, FreedPagesAreReusedMostRecentlyFreedFirst) {
  std::string p = path("f.idx");
  IndexFile* h = bt_create(p.c_str(), bytewise, 64);
  ASSERT_NE(h, nullptr);
  std::vector<int> order;
  for (int i = 0; i < 150; ++i) order.push_back((i * 37) % 150);
  auto key = [](int i) { return padded("k" + std::to_string(100 + i), 6); };
  for (int i : order) ASSERT_EQ(bt_insert(h, key(i).data(), 6, i, 0), 1);
  ASSERT_EQ(bt_flush(h), 1);
  HeaderImage full = header_of(read_file_bytes(p));
  ASSERT_GE(full.height, 3);
  size_t size = read_file_bytes(p).size();
  for (int i : order) {
    ASSERT_EQ(bt_delete(h, key(i).data(), 6, i), 1);
    ASSERT_EQ(bt_flush(h), 1);
    ASSERT_EQ(read_file_bytes(p).size(), size);
  }
  std::vector<unsigned char> f = read_file_bytes(p);
  HeaderImage empty = header_of(f);
  EXPECT_EQ(empty.root_page, 0u);
  EXPECT_EQ(empty.height, 0);
  EXPECT_EQ(empty.last_page, full.last_page);
  std::vector<uint32_t> chain = free_chain(f);
  std::vector<uint32_t> sorted = chain;
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint32_t> all;
  for (uint32_t i = 1; i <= full.last_page; ++i) all.push_back(i);
  ASSERT_EQ(sorted, all);  // every page once, no cycle
  // Refill: each page taken is the head of the list.
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(bt_insert(h, key(i).data(), 6, i, 0), 1);
    ASSERT_EQ(bt_flush(h), 1);
    std::vector<unsigned char> now = read_file_bytes(p);
    std::vector<uint32_t> left = free_chain(now);
    ASSERT_LE(left.size(), chain.size());
    size_t taken = chain.size() - left.size();
    EXPECT_TRUE(std::equal(left.begin(), left.end(), chain.begin() + long(taken))) << i;
    if (!left.empty()) {
      EXPECT_EQ(header_of(now).last_page, full.last_page) << i;
    }
    ASSERT_GE(now.size(), size);
  }
  EXPECT_EQ(bt_close(h), 1);
}

}  // namespace

namespace {

// Trees whose pages lead into a free page: deletion and replacement fail
// with kind 20 at the site of the step, and nothing is written.
TEST_F(DeleteBasics, DamagedTreesFailCleanly) {
  struct Case {
    const char* name;
    bool root_free;  // else the root's second child is free
    BtErrorSite site;
  } cases[] = {{"root is free", true, kSiteDeleteFreeRoot},
               {"child is free", false, kSiteDeleteLeaf}};
  for (const Case& c : cases) {
    std::string p = path(std::string(c.name) + ".idx");
    FileImage img(512, 3);
    img.header(1, 2, 2, 0, 2);
    if (c.root_free)
      img.branch(1, 0, 0, 0, {});  // leftmost child 0: a free page
    else
      img.branch(1, 2, 0, 0, {{"m", 1, 3}});
    img.leaf(2, 0, 0, {{"a", 1, 0}});
    img.branch(3, 0, 0, 0, {});
    ASSERT_TRUE(img.write(p));
    std::vector<unsigned char> before = read_file_bytes(p);
    IndexFile* h = bt_open(p.c_str(), nullptr);
    ASSERT_NE(h, nullptr) << c.name;
    EXPECT_EQ(bt_delete(h, "z", 1, 1), -1) << c.name;
    EXPECT_EQ(bt_error_kind, kErrDamaged) << c.name;
    EXPECT_EQ(bt_error_site, c.site) << c.name;
    EXPECT_EQ(bt_replace(h, "z", 1, 1, "y", 1, 1, 1), -1) << c.name;
    EXPECT_EQ(bt_error_kind, kErrDamaged) << c.name;
    EXPECT_EQ(bt_close(h), 1);
    EXPECT_EQ(read_file_bytes(p), before) << c.name;
  }
}

}  // namespace
