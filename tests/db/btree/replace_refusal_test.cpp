// Replacement with duplicates refused when the equal key lies across a
// leaf's edge from the new entry's place: a refusal changes no page and no
// cursor, even where deleting the old entry first would have merged the
// equal key into the new entry's leaf; the old entry itself never counts as
// the equal key, on either side of the edge.
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "tests/db/btree/delete_fixture.h"

namespace {

constexpr uint16_t kPage = 128;

class ReplaceRefusal : public DeleteTest {
 protected:
  // Root 1 over leaf 2 [b/1, c/1] and leaf 3 [d/1, e/1]. The separator of
  // leaf 3 is its first entry d/1, or with `stale` the entry c/5, as a
  // deletion of the leaf's former first entry leaves it.
  std::string build(bool stale) {
    FileImage image(kPage, 3);
    image.header(1, 2, 3, 0, 2);
    image.branch(1, 2, 0, 0, {stale ? BuiltEntry{"c", 5, 3} : BuiltEntry{"d", 1, 3}});
    image.leaf(2, 0, 3, {{"b", 1, 0}, {"c", 1, 0}});
    image.leaf(3, 2, 0, {{"d", 1, 0}, {"e", 1, 0}});
    std::string file = path(stale ? "stale.idx" : "exact.idx");
    EXPECT_TRUE(image.write(file));
    return file;
  }
};

TEST_F(ReplaceRefusal, EqualKeyAcrossTheLeafEdge) {
  struct Case {
    const char* name;
    bool stale;
    WalkedEntry old_entry, new_entry;
    std::vector<WalkedEntry> after;  // empty: refused as a duplicate
  } cases[] = {
      // D/0 goes to the end of leaf 2; deleting e/1 first would merge leaf
      // 3 (with d/1) into leaf 2.
      {"equal key first in the next leaf", false, {"e", 1}, {"D", 0}, {}},
      {"old entry first in the next leaf",
       false,
       {"d", 1},
       {"D", 0},
       {{"b", 1}, {"c", 1}, {"D", 0}, {"e", 1}}},
      // C/7 goes to the front of leaf 3, after the separator c/5.
      {"equal key last in the previous leaf", true, {"e", 1}, {"C", 7}, {}},
      {"old entry last in the previous leaf",
       true,
       {"c", 1},
       {"C", 7},
       {{"b", 1}, {"C", 7}, {"d", 1}, {"e", 1}}},
  };
  for (const Case& c : cases) {
    std::string file = build(c.stale);
    IndexFile* h = bt_open(file.c_str(), nullptr);
    IndexFile* other = bt_open(file.c_str(), nullptr);
    ASSERT_NE(h, nullptr) << c.name;
    ASSERT_NE(other, nullptr) << c.name;
    std::vector<unsigned char> before = read_file_bytes(file);
    // The caller's cursor on the old entry, the other handle's on d/1.
    int32_t rec = c.old_entry.record;
    ASSERT_EQ(bt_find_entry(h, c.old_entry.key.data(), 1, &rec), kBtFound) << c.name;
    rec = 1;
    ASSERT_EQ(bt_find_entry(other, "d", 1, &rec), kBtFound) << c.name;
    bt_error_kind = bt_error_site = 0;
    int r = bt_replace(h, c.old_entry.key.data(), 1, c.old_entry.record, c.new_entry.key.data(), 1,
                       c.new_entry.record, 0);
    if (c.after.empty()) {
      EXPECT_EQ(r, -1) << c.name;
      EXPECT_EQ(bt_error_kind, kErrDuplicateKey) << c.name;
      EXPECT_EQ(bt_error_site, kSitePageInsert) << c.name;
      EXPECT_EQ(bt_current(h, &rec), 1) << c.name;
      EXPECT_EQ(rec, c.old_entry.record) << c.name;
      EXPECT_EQ(current_key(h), c.old_entry.key) << c.name;
      EXPECT_EQ(bt_current(other, &rec), 1) << c.name;
      EXPECT_EQ(current_key(other), "d") << c.name;
      EXPECT_EQ(bt_flush(h), 1) << c.name;
      EXPECT_EQ(read_file_bytes(file), before) << c.name;
    } else {
      EXPECT_EQ(r, 1) << c.name;
      EXPECT_EQ(walk_forward(h), c.after) << c.name;
    }
    EXPECT_EQ(bt_close(other), 1) << c.name;
    EXPECT_EQ(bt_close(h), 1) << c.name;
  }
}

}  // namespace
