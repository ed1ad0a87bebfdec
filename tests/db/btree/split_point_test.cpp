// The split point of an overflowing node page: which entries stay, which
// move to the new right page, and on which side the new entry goes, for
// pages built entry by entry.
#include "db/btree/split_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  bool leaf;
  int page_size;
  std::vector<std::string> keys;  // the page's entries in order; equal neighbours share their bytes
  int position;                   // where the new entry belongs
  std::string new_key;
  int keep;    // expected: entries 0 .. keep - 1 stay
  bool right;  // expected: the new entry goes into the new right page
};

std::string repeat(char c, int n) {
  return std::string(size_t(n), c);
}

// 31 distinct keys of 8 bytes fill a 512-byte leaf: 31 * 16 = 496 bytes.
std::vector<std::string> full_leaf_512() {
  std::vector<std::string> keys;
  for (int i = 0; i < 31; ++i) keys.push_back("key" + std::to_string(10000 + i));
  return keys;
}

void build(const Case& c, std::vector<unsigned char>* bytes) {
  bytes->assign(size_t(c.page_size), 0);
  unsigned char* pg = bytes->data();
  uint16_t size = uint16_t(c.page_size);
  if (c.leaf) {
    node_init_leaf(pg, size, 0, 0);
  } else {
    node_init_branch(pg, size, 1, 0, 0);
    node_insert_leftmost(pg, size, 1, nullptr, 0, 0);
  }
  for (size_t i = 0; i < c.keys.size(); ++i) {
    const std::string& k = c.keys[i];
    node_insert(pg, size, int(i), reinterpret_cast<const unsigned char*>(k.data()),
                uint16_t(k.size()), int32_t(i), uint32_t(i + 2));
  }
}

TEST(SplitPointTest, ChoosesTheBalanceTheInsertionRuleGives) {
  // Pages of 64 bytes hold 48 bytes of entries: a leaf entry costs 8 bytes
  // and a branch entry 12, plus its key unless it shares the key before it.
  const std::vector<std::string> four = {"aaaa", "bbbb", "cccc", "dddd"};  // 4 x 12 = 48
  const Case cases[] = {
      // Appended: the new entry goes right, and entries move right after it
      // while that brings the halves closer: 24 | 12 + 12 + 12.
      {"leaf, new entry at the end", true, 64, four, 4, "eeee", 2, true},
      // In front: it stays, and entries join it on the left while the halves
      // get closer: 12 + 12 + 12 | 24.
      {"leaf, new entry in front", true, 64, four, 0, "0000", 2, false},
      // In the middle of equal halves: it stays on the left, nothing moves
      // after it.
      {"leaf, new entry in the middle", true, 64, four, 2, "bbbc", 2, false},
      // The new key equals the run before it (costs 8 on the left, 8 + 10 on
      // the right, as it would start the new page unshared): the left part
      // (26 bytes) outweighs the rest (18), so it goes right with entry 2.
      {"leaf, new key equal to a shared run",
       true,
       64,
       {repeat('x', 10), repeat('x', 10), repeat('y', 10)},
       2,
       repeat('x', 10),
       2,
       true},
      // A new key of 30 bytes fits on neither side: it goes right with every
      // entry from its position (the right page then splits again).
      {"leaf, new key too large for the left part",
       true,
       64,
       {"aa", "bb", repeat('c', 20)},
       1,
       repeat('b', 30),
       1,
       true},
      // Moving entry 1 (10 bytes) after a new entry of 38 would fill the new
      // page to the last byte, which a move may not do: the new entry goes
      // right alone.
      {"leaf, a move may not fill the new page",
       true,
       64,
       {repeat('a', 30), "bb"},
       2,
       repeat('c', 30),
       2,
       true},
      // A branch keeps entry 0; entry 1's child becomes the new page's
      // leftmost child (its separator is dropped), entry 2 and the new entry
      // follow.
      {"branch, new entry at the end", false, 64, {"aaaa", "bbbb", "cccc"}, 3, "dddd", 1, true},
      // A move that would leave the halves as far apart as before is not
      // made: 24 + 12 | 12 + 18 (moving entry 1 too would give 24 | 42).
      {"leaf, a tie going right stays",
       true,
       64,
       {repeat('a', 16), "bbbb", "cccc"},
       3,
       repeat('d', 10),
       2,
       true},
      // And the same going left: 18 + 12 | 12 + 24.
      {"leaf, a tie going left stays",
       true,
       64,
       {"bbbb", "cccc", repeat('d', 16)},
       0,
       repeat('a', 10),
       1,
       false},
      // 512 bytes, 31 entries of 16 bytes: 16 | 15 and the new entry, or the
      // new entry and 15 | 16, 256 bytes on each side.
      {"full 512-byte leaf, new entry at the end", true, 512, full_leaf_512(), 31, "key20000", 16,
       true},
      {"full 512-byte leaf, new entry in front", true, 512, full_leaf_512(), 0, "key00000", 15,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> page;
    build(c, &page);
    const unsigned char* key = reinterpret_cast<const unsigned char*>(c.new_key.data());
    uint16_t len = uint16_t(c.new_key.size());
    // Each case is an overflow: the new entry does not fit into the page.
    ASSERT_FALSE(node_fits(page.data(), uint16_t(c.page_size), c.position, key, len));
    SplitPoint at = split_point(page.data(), uint16_t(c.page_size), c.position, key, len);
    EXPECT_EQ(at.keep, c.keep);
    EXPECT_EQ(at.new_entry_right, c.right);
  }
}

}  // namespace
