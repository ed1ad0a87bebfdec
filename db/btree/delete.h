// Deletion internals shared by the deletion, merge and replacement files.
//
// Results of the deletion steps: -1 failure (error variables set), 1 done,
// 3 done and the parent lost a child (the caller cleans its page or, at the
// top, shrinks the root).
#pragma once

#include <cstdint>

#include "db/btree/tree.h"

constexpr int kDeleteDone = 1;
constexpr int kDeleteLostChild = 3;

// The merge mark of a file: a page using fewer bytes than this (header
// included) is merged with a neighbour when the two fit below it together.
// Computed in 16-bit unsigned arithmetic, as stored files expect.
inline int merge_mark(uint16_t page_size) {
  return uint16_t(uint16_t(3 * uint16_t(page_size - kNodeHeaderSize)) / 4);
}

// The deletion of bt_delete after handle validation: removes the entry
// (key, record), freeing a leaf that becomes empty, merging pages that fall
// below the merge mark with a neighbour under the same parent, cleaning the
// branches that lose children and shrinking the root. Kinds 19 (empty
// index, site 25), 20 (free root, site 26), 21 (not found, or a null key
// with a length; site 27), and
// the page failures of the steps. Cursors of every handle follow.
int tree_delete(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record);
// The same along the path of a descent to the entry made since the tree
// last changed; *leaf_only (when not null) learns whether the deletion
// changed nothing but the entry's leaf (no merge, no page freed).
int tree_delete_along(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                      const DescentPath* path, bool* leaf_only);

// Tries to merge the children around position q of branch `parent` (0: no
// parent, nothing to do): the child at q into the one before it, then the
// child after q into that one. Children merged away are freed and unlinked
// from their level, but `parent` still refers to them; clean_branch removes
// those references. 3 when a merge happened, 1 when none, -1 on failure.
int merge_around(IndexFile* h, uint32_t parent, int q);

// Removes from branch `page` the references to children that were freed at
// or next to position q, frees the branch when it has no child left (a root
// left with one child or none gives 3 so that the caller shrinks the root),
// then tries merges around the branch's own position `position` in
// `parent` (0: it is the root). 1, 3 or -1.
int clean_branch(IndexFile* h, uint32_t page, int q, uint32_t parent, int position);
