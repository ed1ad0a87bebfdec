// Where an overflowing node page splits: a pure function of the page's
// entries and the new entry, so that the rule can be tested on its own.
#pragma once

#include <cstdint>

#include "db/btree/page.h"

struct SplitPoint {
  int keep;              // entries 0 .. keep - 1 stay, the rest move to the new right page
  bool new_entry_right;  // the new entry goes into the new right page (else it stays)
};

// The split of `page` (a leaf or a branch of page_size bytes, count >= 1)
// for a new entry with this key at `position` (0 .. count; a branch's new
// leftmost child has been made entry 0 already). Sizes are entry bytes
// (node_used), a key shared with its neighbour counted once.
//
// The new entry goes right when the entries before it outweigh those after
// it (a branch's entry at the position does not count on the right: its
// separator is dropped when it becomes the new page's leftmost child) or
// when it would not fit on the left. Going right, the split starts at the
// position and moves entries before it to the right one at a time; going
// left, it starts there and moves entries after it to the left. Each move
// is made only while the side it leaves is the heavier one, the side it
// joins keeps room for it, and its cost added to the side it joins brings
// the two sides strictly closer (the side it leaves counted as before the
// move). Moves to the right stop at keep 1; when the new entry stays, the
// new page gets at least one entry.
SplitPoint split_point(const unsigned char* page, uint16_t page_size, int position,
                       const unsigned char* key, uint16_t key_length);
