// Shifts of a branch page during separator repair, on a tree built page by
// page: a branch that overflows twice in one repair shifts into its left
// neighbour both times, though its own separator left the parent after the
// first shift, and no page is split.
#include <gtest/gtest.h>

#include <fstream>

#include "db/btree/tree.h"
#include "tests/db/btree/engine_fixture.h"

namespace {

using BranchShift = EngineTest;

constexpr int kP = 64;

struct Item {
  std::string key;
  int32_t record;
  uint32_t child;  // branch entries only
};

// A node page with its entries' keys packed at the end in entry order.
std::vector<unsigned char> node(uint32_t leftmost, uint32_t left, uint32_t right,
                                const std::vector<Item>& items) {
  std::vector<unsigned char> pg(kP, 0);
  bool leaf = leftmost == kLeafMark;
  int e = leaf ? 8 : 12;
  put32(&pg[0], leftmost);
  put32(&pg[4], left);
  put32(&pg[8], right);
  put16(&pg[12], uint16_t(items.size()));
  size_t total = 0;
  for (const Item& it : items) total += it.key.size();
  uint16_t at = uint16_t(kP - total);
  put16(&pg[14], at);
  for (size_t i = 0; i < items.size(); ++i) {
    unsigned char* en = &pg[16 + i * e];
    put16(en, at);
    put16(en + 2, uint16_t(items[i].key.size()));
    put32(en + 4, uint32_t(items[i].record));
    if (!leaf) put32(en + 8, items[i].child);
    std::copy(items[i].key.begin(), items[i].key.end(), pg.begin() + at);
    at = uint16_t(at + items[i].key.size());
  }
  return pg;
}

// Height 3, 64-byte pages:
//   root 1 = [branch 2 | "c1xxxxxx" -> 3, "g000" -> 4]
//   branch 2 = [leaf 5] (no entries)
//   branch 3 = [leaf 6 | "d000" -> 7, "e000" -> 8, "f000" -> 9] (full)
//   branch 4 = [leaf 10 | "h000" -> 11, "i000" -> 12, "j000" -> 13] (full)
// Leaf 6 is full with three 8-byte keys; leaf 7 has room for one of them.
void write_tree(const std::string& path) {
  std::vector<std::vector<unsigned char>> pages(14, std::vector<unsigned char>(kP, 0));
  pages[1] = node(2, 0, 0, {{"c1xxxxxx", 1, 3}, {"g000", 1, 4}});
  pages[2] = node(5, 0, 3, {});
  pages[3] = node(6, 2, 4, {{"d000", 1, 7}, {"e000", 1, 8}, {"f000", 1, 9}});
  pages[4] = node(10, 3, 0, {{"h000", 1, 11}, {"i000", 1, 12}, {"j000", 1, 13}});
  const std::vector<std::vector<Item>> leaves = {
      {{"a000", 1, 0}},
      {{"c1xxxxxx", 1, 0}, {"c3xxxxxx", 1, 0}, {"c5xxxxxx", 1, 0}},
      {{"d000", 1, 0}, {"d001", 1, 0}},
      {{"e000", 1, 0}},
      {{"f000", 1, 0}},
      {{"g000", 1, 0}},
      {{"h000", 1, 0}},
      {{"i000", 1, 0}},
      {{"j000", 1, 0}},
  };
  for (uint32_t i = 0; i < leaves.size(); ++i) {
    uint32_t page = 5 + i;
    uint32_t left = i == 0 ? 0 : page - 1;
    uint32_t right = i + 1 == leaves.size() ? 0 : page + 1;
    pages[page] = node(kLeafMark, left, right, leaves[i]);
  }
  std::vector<unsigned char>& h = pages[0];
  put16(&h[0], kP);
  put32(&h[2], 1);    // root_page
  put32(&h[6], 13);   // last_page
  put32(&h[10], 5);   // first_leaf
  put32(&h[14], 13);  // last_leaf
  put16(&h[22], 3);   // height
  uint16_t w = 0;
  for (int off = 0; off < 24; off += 2) w ^= get16(&h[off]);
  put16(&h[24], w);
  std::ofstream out(path, std::ios::binary);
  for (const auto& pg : pages)
    out.write(reinterpret_cast<const char*>(pg.data()), std::streamsize(pg.size()));
}

struct Seen {
  uint32_t leftmost;
  std::vector<Item> items;
};

Seen read_node(const std::vector<unsigned char>& pg) {
  Seen s{get32(&pg[0]), {}};
  int n = int16_t(get16(&pg[12]));
  for (int i = 0; i < n; ++i) {
    const unsigned char* en = &pg[16 + i * 12];
    std::string key(reinterpret_cast<const char*>(&pg[get16(en)]), get16(en + 2));
    s.items.push_back({key, int32_t(get32(en + 4)), get32(en + 8)});
  }
  return s;
}

TEST_F(BranchShift, BranchOverflowingTwiceInOneRepairShiftsLeftTwice) {
  std::string path = dir.path("shift.idx");
  write_tree(path);
  IndexFile* f = bt_open(path.c_str(), nullptr);
  ASSERT_NE(f, nullptr);

  // Leaf 6 shifts "c5xxxxxx" into leaf 7 and splits off "c3xxxxxx" into
  // the new leaf 14; branch 3 lost the separator of leaf 7 and must take
  // those of leaves 14 and 7, each too long to fit. The first shifts leaf
  // 6 into branch 2 (branch 4 is full) and the root drops branch 3's
  // separator; the second, through the position branch 3 had in the root,
  // shifts leaf 14 into branch 2 as well. The root's repair then restores
  // the separators of branches 3 and 4.
  ASSERT_EQ(insert(f, "c2xxxxxxxx", 1), 1);
  SharedIndexFile* sf = f->shared;
  EXPECT_EQ(sf->last_page, 14u);
  EXPECT_EQ(sf->height, 3);
  EXPECT_EQ(sf->root_page, 1u);
  ASSERT_EQ(bt_flush(f), 1);

  struct Want {
    uint32_t page;
    uint32_t leftmost;
    std::vector<std::pair<std::string, uint32_t>> entries;
  } wants[] = {
      {1, 2, {{"c5xxxxxx", 3}, {"g000", 4}}},
      {2, 5, {{"c1xxxxxx", 6}, {"c3xxxxxx", 14}}},
      {3, 7, {{"e000", 8}, {"f000", 9}}},
      {4, 10, {{"h000", 11}, {"i000", 12}, {"j000", 13}}},
  };
  for (const Want& w : wants) {
    Seen s = read_node(page_bytes(path, kP, w.page));
    EXPECT_EQ(s.leftmost, w.leftmost) << "page " << w.page;
    ASSERT_EQ(s.items.size(), w.entries.size()) << "page " << w.page;
    for (size_t i = 0; i < s.items.size(); ++i) {
      EXPECT_EQ(s.items[i].key, w.entries[i].first) << "page " << w.page << " entry " << i;
      EXPECT_EQ(s.items[i].child, w.entries[i].second) << "page " << w.page << " entry " << i;
    }
  }

  Model model;
  for (const char* k : {"a000", "c1xxxxxx", "c2xxxxxxxx", "c3xxxxxx", "c5xxxxxx", "d000", "d001",
                        "e000", "f000", "g000", "h000", "i000", "j000"})
    model.insert({k, 1});
  CheckReport report = check_tree(f, model, model_compare);
  EXPECT_TRUE(report.ok()) << report.text();
  std::string why;
  EXPECT_TRUE(walk_equals(f, model, &why)) << why;
  EXPECT_EQ(bt_close(f), 1);
}

}  // namespace
