/*
 * Balances entry bytes around an insertion position, leaving the page untouched. It first picks
 * the side for the new entry, then walks the split away from the position, one entry per step,
 * while both byte totals are kept current. The new entry is not on the page yet, so its cost is
 * worked out separately against its neighbours' keys.
 */
#include "db/btree/split_point.h"

namespace {

int distance(int a, int b) {
  return a > b ? a - b : b - a;
}

}  // namespace

SplitPoint split_point(const unsigned char* page, uint16_t page_size, int position,
                       const unsigned char* key, uint16_t key_length) {
  const bool leaf = node_is_leaf(page);
  const int count = node_count(page);
  const int entry_size = leaf ? kLeafEntrySize : kBranchEntrySize;
  const int room = page_size - kNodeHeaderSize;  // entry bytes a page holds
  auto bytes = [&](int first, int last) { return node_used(page, first, last); };
  auto equals_new = [&](int i) {
    return keys_equal(entry_key(page, i), entry_key_length(page, i), key, key_length);
  };
  auto length_of = [&](int i) { return int(entry_key_length(page, i)); };
  auto share = [&](int i, int j) { return entries_share(page, i, j); };
  // Bytes after the split at `at`: a branch drops the separator of entry at.
  auto right_of = [&](int at) { return leaf ? bytes(at, count - 1) : bytes(at + 1, count - 1); };

  const int before = bytes(0, position - 1);
  const int after = right_of(position);
  const int with_new_left =
      before + entry_size + ((position > 0 && equals_new(position - 1)) ? 0 : key_length);
  const bool go_right = before > after || !(with_new_left < room);
  int split = position;
  if (go_right) {
    int left = bytes(0, position - 1);
    int right = bytes(position, count - 1);
    // A branch's new entry starts as the right page's leftmost child, without a separator, so its
    // cost is added only when another entry moves in front of it.
    if (leaf)
      right += kLeafEntrySize + ((position < count && equals_new(position)) ? 0 : key_length);
    while (left > right && split > 1) {
      // The cost on the right of the entry that moves there next.
      int cost;
      if (leaf) {
        bool shared = split == position ? equals_new(split - 1) : share(split, split - 1);
        cost = kLeafEntrySize + (shared ? 0 : length_of(split - 1));
      } else if (split == position) {
        cost = kBranchEntrySize + ((split < count && equals_new(split)) ? 0 : key_length);
      } else if (split == position - 1) {
        // The entry moved last stops being leftmost child, so its separator counts now; its right
        // neighbour is the new key.
        cost = kBranchEntrySize + (equals_new(split) ? 0 : length_of(split));
      } else {
        cost = kBranchEntrySize + (share(split, split + 1) ? 0 : length_of(split));
      }
      if (right + cost >= room) break;
      // A tie stops the walk: left 100, right 90 and cost 20 give distance 10 before and after.
      if (distance(left, right) <= distance(left, right + cost)) break;
      --split;
      right += cost;
      // Recounted, not reduced by cost: a key shared with the entry before stays on the left.
      left = bytes(0, split - 1);
    }
  } else {
    int left = with_new_left;
    int right = right_of(position);
    while (left < right && split < count) {
      // The cost on the left of the entry that moves there next.
      bool shared = split == position ? equals_new(split) : share(split - 1, split);
      int cost = entry_size + (shared ? 0 : length_of(split));
      if (left + cost >= room) break;
      if (distance(right, left) <= distance(right, left + cost)) break;
      ++split;
      left += cost;
      right = right_of(split);
    }
    // With count 1 and position 0, the walk may reach 1; back at 0, the old entry moves right and
    // the new one stays.
    if (split >= count) split = count - 1;  // the new page must get at least one entry
    if (split < 0) split = 0;
  }
  return {split, go_right};
}
