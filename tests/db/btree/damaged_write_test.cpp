// Writes to a file whose tree was found damaged: once a walk, a descent or
// a write's own look along the leaf chain has met the damage, every
// insertion, deletion and replacement on the file, through any handle, is
// refused with kind 20 before it changes anything, so the file keeps its
// bytes and its size however many edits follow, and no page stays pinned.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "tests/db/btree/engine_fixture.h"
#include "tests/db/btree/leaf_chain.h"

namespace {

constexpr int kPage = 64;
constexpr int kEdits = 52;

std::string key_of(const char* stem, int i) {
  char k[8];
  std::snprintf(k, sizeof k, "%s%02d", stem, i);
  return k;
}

class DamagedWrite : public EngineTest {
 protected:
  // Three levels of 80 entries k00 .. k79 (record i).
  std::string build(const std::string& name) {
    std::string path = dir.path(name);
    IndexFile* f = bt_create(path.c_str(), nullptr, kPage);
    EXPECT_NE(f, nullptr);
    for (int i = 0; i < 80; ++i) EXPECT_EQ(insert(f, key_of("k", i), i), 1);
    EXPECT_EQ(bt_close(f), 1);
    return path;
  }
};

// Steps with bt_next (or bt_prev from the end) until the walk stops; its
// last result.
int walk(IndexFile* f, bool forward) {
  int32_t rec = 0;
  int r = forward ? bt_next(f, &rec) : bt_last(f, &rec);
  for (int steps = 0; r == 1 && steps < 100000; ++steps)
    r = forward ? bt_next(f, &rec) : bt_prev(f, &rec);
  return r;
}

// Inserts, with duplicates refused, the entry just before the first entry
// of leaf `b` + 1 of the chain: it lands at the end of leaf `b`, whose right
// link the damage changed.
int insert_at_edge(IndexFile* f, const std::vector<ChainLeaf>& chain, size_t b) {
  const ChainEntry& first = chain[b + 1].entries.front();
  return bt_insert(f, first.key.data(), uint16_t(first.key.size()), first.record - 1, 0);
}

TEST_F(DamagedWrite, EveryWriteIsRefusedOnceTheDamageIsMet) {
  using Chain = std::vector<ChainLeaf>;
  struct Case {
    const char* name;
    std::function<void(const std::string&, const Chain&)> damage;
    // The operation that meets the damage, and the site it reports.
    std::function<int(IndexFile*, const Chain&)> meet;
    BtErrorSite site;
  } cases[] = {
      {"leaf chain loops, met walking forward",
       [](const std::string& p, const Chain& c) {
         patch_page32(p, kPage, c.back().page, 8, c.front().page);
         patch_page32(p, kPage, c.front().page, 4, c.back().page);
       },
       [](IndexFile* f, const Chain&) { return walk(f, true); }, kSiteNext},
      {"leaf chain loops, met walking backward",
       [](const std::string& p, const Chain& c) {
         patch_page32(p, kPage, c.back().page, 8, c.front().page);
         patch_page32(p, kPage, c.front().page, 4, c.back().page);
       },
       [](IndexFile* f, const Chain&) { return walk(f, false); }, kSitePrev},
      {"a leaf fails the layout check, met by a find",
       [](const std::string& p, const Chain& c) {
         write_file_bytes(p, long(c.front().page) * kPage + 12, {0xFF, 0x7F});
       },
       [](IndexFile* f, const Chain&) {
         int32_t rec = 0;
         return bt_find(f, "k00", 3, &rec);
       },
       kSiteTreeSearch},
      {"a right link to a branch, met by the duplicate check of an insertion",
       [](const std::string& p, const Chain& c) {
         std::vector<unsigned char> bytes = read_file_bytes(p);
         patch_page32(p, kPage, c[1].page, 8, get32(&bytes[2]));  // the root
       },
       [](IndexFile* f, const Chain& c) { return insert_at_edge(f, c, 1); }, kSitePageInsert},
      {"a right link to a leaf that does not link back, met the same way",
       [](const std::string& p, const Chain& c) {
         patch_page32(p, kPage, c[1].page, 8, c[3].page);
       },
       [](IndexFile* f, const Chain& c) { return insert_at_edge(f, c, 1); }, kSitePageInsert},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = build("d" + std::to_string(n++) + ".idx");
    Chain chain = read_leaf_chain(path);
    ASSERT_GE(chain.size(), 5u) << c.name;
    c.damage(path, chain);
    std::vector<unsigned char> damaged = read_file_bytes(path);
    IndexFile* f = bt_open(path.c_str(), nullptr);
    IndexFile* g = bt_open(path.c_str(), nullptr);
    ASSERT_NE(f, nullptr) << c.name;
    ASSERT_NE(g, nullptr) << c.name;
    bt_error_kind = bt_error_site = 0;
    EXPECT_EQ(c.meet(f, chain), -1) << c.name;
    EXPECT_EQ(bt_error_kind, kErrDamaged) << c.name;
    EXPECT_EQ(bt_error_site, c.site) << c.name;
    // Edits far from the damage, through both handles.
    for (int i = 0; i < kEdits; ++i) {
      IndexFile* h = i % 2 ? g : f;
      std::string old_key = key_of("k", 40 + i % 40), new_key = key_of("n", i);
      int r = 0, site = 0;
      bt_error_kind = bt_error_site = 0;
      switch (i % 3) {
        case 0:
          r = insert(h, new_key, i);
          site = kSitePageInsert;
          break;
        case 1:
          r = bt_delete(h, old_key.data(), 3, 40 + i % 40);
          site = kSiteDeleteLeaf;
          break;
        default:
          r = bt_replace(h, old_key.data(), 3, 40 + i % 40, new_key.data(), 3, i, 1);
          site = kSiteTreeSearch;
          break;
      }
      EXPECT_EQ(r, -1) << c.name << ", edit " << i;
      EXPECT_EQ(bt_error_kind, kErrDamaged) << c.name << ", edit " << i;
      EXPECT_EQ(bt_error_site, site) << c.name << ", edit " << i;
    }
    EXPECT_EQ(bt_close(g), 1) << c.name;
    EXPECT_EQ(bt_close(f), 1) << c.name;  // a pinned page would fail the close
    EXPECT_EQ(read_file_bytes(path), damaged) << c.name;
  }
}

}  // namespace
