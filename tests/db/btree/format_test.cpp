// The bytes an index file holds after known operations.
#include <gtest/gtest.h>

#include "db/btree/tree.h"
#include "tests/db/btree/engine_fixture.h"

namespace {

using FormatTest = EngineTest;

TEST_F(FormatTest, FreshFileIsOneHeaderPage) {
  std::string path = dir.path("fresh.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(bt_close(f), 1);
  std::vector<unsigned char> bytes = read_file_bytes(path);
  ASSERT_EQ(bytes.size(), 512u);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The first header word is 0x0200 and the other eleven are zero, so their XOR, kept low byte
    // first at bytes 24-25, is 0x0200 too: 0x00 at byte 24 and 0x02 at byte 25.
    uint8_t want = (i == 1 || i == 25) ? 0x02 : 0x00;
    ASSERT_EQ(bytes[i], want) << "byte " << i;
  }
}

// A new file is its header page alone, so its length after the close shows the page size that was
// taken: 0 gives 512, the size SetUp passes to bt_init, 20 and 32 are raised to 33, and 33 and 100
// are kept as asked.
TEST_F(FormatTest, CreatePageSizeRules) {
  struct Case {
    int asked;
    long file_size;
  } cases[] = {{0, 512}, {20, 33}, {32, 33}, {33, 33}, {100, 100}};
  for (const Case& c : cases) {
    std::string path = dir.path("size" + std::to_string(c.asked) + ".idx");
    IndexFile* f = bt_create(path.c_str(), nullptr, c.asked);
    ASSERT_NE(f, nullptr) << c.asked;
    ASSERT_EQ(bt_close(f), 1);
    EXPECT_EQ(long(read_file_bytes(path).size()), c.file_size) << c.asked;
  }
  // The pool was started with 512-byte pages, so a file of 1024-byte pages is refused and no
  // handle comes back to close.
  std::string big = dir.path("big.idx");
  EXPECT_EQ(bt_create(big.c_str(), nullptr, 1024), nullptr);
  EXPECT_EQ(bt_error_kind, kErrPageTooLarge);
  EXPECT_EQ(bt_error_site, kSiteCreateHeader);
}

TEST_F(FormatTest, FirstEntryMakesPageOneTheRootLeaf) {
  std::string path = dir.path("leaf.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  ASSERT_EQ(insert(f, "A", 1), 1);
  ASSERT_EQ(insert(f, "B", 2), 1);
  // page_bytes reads the file on disk, so the changes have to be flushed while the handle stays
  // open.
  ASSERT_EQ(bt_flush(f), 1);
  std::vector<unsigned char> h = page_bytes(path, 512, 0);
  EXPECT_EQ(get32(&h[2]), 1u);   // root_page
  EXPECT_EQ(get32(&h[6]), 1u);   // last_page
  EXPECT_EQ(get32(&h[10]), 1u);  // first_leaf
  EXPECT_EQ(get32(&h[14]), 1u);  // last_leaf
  EXPECT_EQ(get32(&h[18]), 0u);  // free_list
  EXPECT_EQ(get16(&h[22]), 1u);  // height
  std::string why;
  EXPECT_TRUE(disk_header_ok(path, &why)) << why;

  std::vector<unsigned char> p = page_bytes(path, 512, 1);
  ASSERT_EQ(p.size(), 512u);
  // The whole page is compared, so the gap between the entries and the keys must be zero as well.
  // Entries of 8 bytes (key offset, key length, record) follow a 16-byte page header, and the key
  // bytes lie against the page end in entry order: "A" alone takes byte 511 and moves down to 510
  // when "B" goes in behind it.
  std::vector<unsigned char> want(512, 0);
  put32(&want[0], 0xFFFFFFFFu);
  put16(&want[12], 2);
  put16(&want[14], 510);
  put16(&want[16], 510);
  put16(&want[18], 1);
  put32(&want[20], 1);
  put16(&want[24], 511);
  put16(&want[26], 1);
  put32(&want[28], 2);
  want[510] = 0x41;
  want[511] = 0x42;
  EXPECT_EQ(p, want);
  ASSERT_EQ(bt_close(f), 1);
}

TEST_F(FormatTest, EqualKeysShareTheirBytesAndGiveThemBack) {
  std::string path = dir.path("shared.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  ASSERT_EQ(insert(f, "KEY", 1), 1);
  ASSERT_EQ(bt_flush(f), 1);
  std::vector<unsigned char> one = page_bytes(path, 512, 1);
  ASSERT_EQ(insert(f, "KEY", 2), 1);
  ASSERT_EQ(insert(f, "KEY", -5), 1);
  ASSERT_EQ(bt_flush(f), 1);
  std::vector<unsigned char> three = page_bytes(path, 512, 1);
  // Each further entry costs only its 8 bytes, 2 * 8 = 16, because the three key bytes at 512 - 3
  // = 509 are stored once for the whole run.
  EXPECT_EQ(node_free(three.data()), node_free(one.data()) - 16);
  EXPECT_EQ(node_key_start(three.data()), 509);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entry_key_offset(three.data(), i), 509);
  // Equal keys are ordered by record as a signed number, so -5 comes first although it was
  // inserted last.
  EXPECT_EQ(entry_record(three.data(), 0), -5);
  ASSERT_EQ(bt_close(f), 1);
}

TEST_F(FormatTest, ElementaryEditsPackAndZero) {
  // A run of two equal keys below a third key: removing one of the run keeps
  // the bytes, removing the last of the run gives them back.
  std::vector<unsigned char> pg(64, 0);
  node_init_leaf(pg.data(), 64, 0, 0);
  node_insert(pg.data(), 64, 0, reinterpret_cast<const unsigned char*>("zz"), 2, 9, 0);
  node_insert(pg.data(), 64, 0, reinterpret_cast<const unsigned char*>("ab"), 2, 1, 0);
  node_insert(pg.data(), 64, 1, reinterpret_cast<const unsigned char*>("ab"), 2, 2, 0);
  // "zz" takes bytes 62-63 and the first "ab" bytes 60-61; the second "ab" adds no key bytes.
  EXPECT_EQ(node_key_start(pg.data()), 60);
  EXPECT_TRUE(node_layout_ok(pg.data(), 64, 0));
  node_remove(pg.data(), 64, 0);
  EXPECT_EQ(node_key_start(pg.data()), 60);
  node_remove(pg.data(), 64, 0);
  EXPECT_EQ(node_key_start(pg.data()), 62);
  EXPECT_EQ(node_count(pg.data()), 1);
  EXPECT_EQ(entry_key_offset(pg.data(), 0), 62);
  EXPECT_TRUE(node_layout_ok(pg.data(), 64, 0));
  // One entry is left, ending at 16 + 8 = 24, and its key starts at 62; what the removed entries
  // and the "ab" bytes occupied in between must be zeroed.
  for (int i = 16 + 8; i < 62; ++i) EXPECT_EQ(pg[size_t(i)], 0) << "byte " << i;
}

TEST_F(FormatTest, KeyOfOtherBytesInsideARunKeepsBothKeys) {
  // "ab" twice shares its bytes; "AB" between them (equal without letter
  // case) must not take them over.
  std::vector<unsigned char> pg(64, 0);
  auto k = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
  node_init_leaf(pg.data(), 64, 0, 0);
  node_insert(pg.data(), 64, 0, k("ab"), 2, 1, 0);
  node_insert(pg.data(), 64, 1, k("ab"), 2, 5, 0);
  ASSERT_TRUE(node_fits(pg.data(), 64, 1, k("AB"), 2));
  // The cost is 8 for the entry, 2 for "AB", and 2 for a second copy of "ab", since the new entry
  // splits the run and its two halves can no longer share one copy.
  EXPECT_EQ(node_insert_cost(pg.data(), 1, k("AB"), 2), 8 + 2 + 2);
  node_insert(pg.data(), 64, 1, k("AB"), 2, 3, 0);
  ASSERT_TRUE(node_layout_ok(pg.data(), 64, 0));
  const char* want[] = {"ab", "AB", "ab"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry_key(pg.data(), i)), 2), want[i]);
}

TEST_F(FormatTest, FirstRootSplitMakesABranchRoot) {
  std::string path = dir.path("split.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  // Incremented with each insertion, so after the loop it is also the number of entries in the
  // tree.
  int32_t rec = 0;
  // Ascending one-key entries until the root leaf splits.
  while (true) {
    ASSERT_EQ(insert(f, "same key", rec++), 1);
    ASSERT_EQ(bt_flush(f), 1);
    if (get16(&page_bytes(path, 512, 0)[22]) == 2) break;
    // Guards against an endless loop: a 512-byte leaf holds at most (512 - 16 - 8) / 8 = 61
    // entries sharing this 8-byte key, so the split comes well before 100.
    ASSERT_LT(rec, 100);
  }
  std::vector<unsigned char> h = page_bytes(path, 512, 0);
  uint32_t root = get32(&h[2]);
  std::vector<unsigned char> r = page_bytes(path, 512, root);
  ASSERT_NE(node_leftmost(r.data()), kLeafMark);
  ASSERT_EQ(node_count(r.data()), 1);
  // A branch with one entry has two children: the leftmost link in the page header and the child
  // of that entry. They must also be the first and last leaf named in the file header.
  uint32_t left = node_leftmost(r.data()), right = entry_child(r.data(), 0);
  EXPECT_EQ(get32(&h[10]), left);
  EXPECT_EQ(get32(&h[14]), right);
  std::vector<unsigned char> lp = page_bytes(path, 512, left);
  std::vector<unsigned char> rp = page_bytes(path, 512, right);
  EXPECT_EQ(node_right(lp.data()), right);
  EXPECT_EQ(node_left(rp.data()), left);
  // Page 0 is the file header and can't be a leaf, so 0 marks either end of the leaf chain.
  EXPECT_EQ(node_left(lp.data()), 0u);
  EXPECT_EQ(node_right(rp.data()), 0u);
  // The separator is the right leaf's first entry; every entry is kept.
  EXPECT_EQ(entry_record(r.data(), 0), entry_record(rp.data(), 0));
  EXPECT_EQ(node_count(lp.data()) + node_count(rp.data()), rec);
  // Bytes are balanced: neither half holds less than a third.
  EXPECT_GT(node_count(lp.data()), rec / 3);
  EXPECT_GT(node_count(rp.data()), rec / 3);
  ASSERT_EQ(bt_close(f), 1);
}

TEST_F(FormatTest, AlteredCheckWordRefusesTheFile) {
  std::string path = dir.path("check.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  ASSERT_EQ(insert(f, "x", 1), 1);
  ASSERT_EQ(bt_close(f), 1);
  std::vector<unsigned char> before = read_file_bytes(path);
  // Flips one bit of the stored check word only; the header words it covers stay intact, so the
  // mismatch alone must cause the refusal.
  write_file_bytes(path, 24, {uint8_t(before[24] ^ 1)});
  // Taken before the open, so that a refused open that wrote to the file would show up in the last
  // comparison.
  std::vector<unsigned char> damaged = read_file_bytes(path);
  EXPECT_EQ(bt_open(path.c_str(), nullptr), nullptr);
  EXPECT_EQ(bt_error_kind, kErrCheckWord);
  EXPECT_EQ(bt_error_site, kSiteReadHeader);
  EXPECT_EQ(read_file_bytes(path), damaged);  // the file is not changed
}

TEST_F(FormatTest, CaseEqualKeysOfAByteWiseHandleSurviveShifts) {
  // Free-space style keys that differ only where letter case folds them
  // together share a page with data keys; inserting data keys through the
  // case-insensitive handle shifts and splits those pages.
  std::string path = dir.path("mixed.idx");
  // Two handles share one file but order keys differently: the default comparator ignores letter
  // case, while the byte-wise one keeps "A" and "a" apart.
  IndexFile* text = bt_create(path.c_str(), nullptr, 64);
  IndexFile* raw = bt_open(path.c_str(), bt_compare_bytes);
  Model model;
  for (int i = 0; i < 12; ++i) {
    // The key contains a zero byte, so both the string constructor and bt_insert are given
    // explicit lengths. Even i ends the key in "A" and odd i in "a", six entries of each.
    std::string k = std::string("\xFF\x00", 2) + char(i % 2 ? 'a' : 'A');
    ASSERT_EQ(bt_insert(raw, k.data(), 3, 100 - i, 1), 1);
    model.insert({k, 100 - i});
  }
  for (int i = 0; i < 40; ++i) {
    std::string k = "k" + std::to_string(i % 10);
    ASSERT_EQ(insert(text, k, i), 1);
    model.insert({k, i});
    // Checked after each insertion, so a failure points to the very shift or split that broke the
    // tree.
    CheckReport report = check_tree(text, model, model_compare);
    ASSERT_TRUE(report.ok()) << report.text();
  }
  ASSERT_EQ(bt_close(raw), 1);
  ASSERT_EQ(bt_close(text), 1);
}

}  // namespace
