// Root shrink on a tree built page by page: a root left with only its
// leftmost child gives way to that child and the tree loses exactly one
// level, even when the child is a branch with a single child itself.
#include <gtest/gtest.h>

#include <fstream>

#include "db/btree/tree.h"
#include "tests/db/btree/engine_fixture.h"

namespace {

using RootShrink = EngineTest;

constexpr int kP = 64;

std::vector<unsigned char> node(uint32_t leftmost, uint32_t left, uint32_t right) {
  std::vector<unsigned char> pg(kP, 0);
  put32(&pg[0], leftmost);
  put32(&pg[4], left);
  put32(&pg[8], right);
  put16(&pg[12], 0);
  put16(&pg[14], kP);
  return pg;
}

// A leaf holding one entry with a one-byte key.
std::vector<unsigned char> leaf(uint32_t left, uint32_t right, char key, int32_t record) {
  std::vector<unsigned char> pg = node(kLeafMark, left, right);
  put16(&pg[12], 1);
  put16(&pg[14], kP - 1);
  put16(&pg[16], kP - 1);
  put16(&pg[18], 1);
  put32(&pg[20], uint32_t(record));
  pg[kP - 1] = uint8_t(key);
  return pg;
}

// Height 3: root 1 = [branch 2, ("b", 2) -> branch 3]; branch 2 holds only
// its leftmost child, leaf 4 ("a", 1); branch 3 only leaf 5 ("b", 2).
void write_tree(const std::string& path) {
  std::vector<unsigned char> file(size_t(kP) * 6, 0);
  auto place = [&](uint32_t page, const std::vector<unsigned char>& pg) {
    std::copy(pg.begin(), pg.end(), file.begin() + long(page * kP));
  };
  std::vector<unsigned char> root = node(2, 0, 0);
  put16(&root[12], 1);
  put16(&root[14], kP - 1);
  put16(&root[16], kP - 1);
  put16(&root[18], 1);
  put32(&root[20], 2);
  put32(&root[24], 3);
  root[kP - 1] = 'b';
  place(1, root);
  place(2, node(4, 0, 3));
  place(3, node(5, 2, 0));
  place(4, leaf(0, 5, 'a', 1));
  place(5, leaf(4, 0, 'b', 2));
  put16(&file[0], kP);
  put32(&file[2], 1);   // root_page
  put32(&file[6], 5);   // last_page
  put32(&file[10], 4);  // first_leaf
  put32(&file[14], 5);  // last_leaf
  put16(&file[22], 3);  // height
  uint16_t w = 0;
  for (int off = 0; off < 24; off += 2) w ^= get16(&file[off]);
  put16(&file[24], w);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(RootShrink, RootGivesWayToItsSingleChildOneLevelAtATime) {
  std::string path = dir.path("shrink.idx");
  write_tree(path);
  IndexFile* f = bt_open(path.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  SharedIndexFile* sf = f->shared;

  // Leaf 5 empties and is freed, branch 3 loses its only child and is
  // freed, the root keeps only branch 2 and gives way to it.
  ASSERT_EQ(bt_delete(f, "b", 1, 2), 1);
  EXPECT_EQ(sf->root_page, 2u);
  EXPECT_EQ(sf->height, 2);
  EXPECT_EQ(sf->first_leaf, 4u);
  EXPECT_EQ(sf->last_leaf, 4u);
  EXPECT_EQ(sf->free_list, 1u);
  ASSERT_EQ(bt_flush(f), 1);
  std::vector<unsigned char> r = page_bytes(path, kP, 1);
  EXPECT_EQ(get32(&r[0]), 0u);  // freed
  EXPECT_EQ(get32(&r[4]), 3u);  // then branch 3
  std::vector<unsigned char> b = page_bytes(path, kP, 3);
  EXPECT_EQ(get32(&b[0]), 0u);
  EXPECT_EQ(get32(&b[4]), 5u);  // then leaf 5
  std::vector<unsigned char> a = page_bytes(path, kP, 2);
  EXPECT_EQ(get32(&a[0]), 4u);  // still the root, over leaf 4
  EXPECT_EQ(int16_t(get16(&a[12])), 0);
  EXPECT_EQ(get32(&a[8]), 0u);  // no right sibling any more

  int32_t rec = 0;
  EXPECT_EQ(bt_find(f, "a", 1, &rec), kBtFound);
  EXPECT_EQ(rec, 1);

  // The last entry goes: the root branch is left without a child and the
  // index is empty.
  ASSERT_EQ(bt_delete(f, "a", 1, 1), 1);
  EXPECT_EQ(sf->root_page, 0u);
  EXPECT_EQ(sf->height, 0);
  EXPECT_EQ(sf->first_leaf, 0u);
  EXPECT_EQ(sf->last_leaf, 0u);
  EXPECT_EQ(sf->free_list, 2u);
  // The pages come back most recently freed first: 2, 4, 1, 3, 5.
  ASSERT_EQ(insert(f, "c", 3), 1);
  EXPECT_EQ(sf->root_page, 2u);
  EXPECT_EQ(sf->free_list, 4u);
  EXPECT_EQ(bt_close(f), 1);
}

}  // namespace
