// Checks a writing call makes before it changes anything: whether the file
// is known to hold a damaged tree, and whether an entry with an equal key
// lies beside the place of a new entry, on either side of a leaf's edge.
//
// A file is marked damaged (SharedIndexFile::damaged) when a walk or a
// descent meets damage: a cycle of leaf or child links, a link out of
// range, a page of the wrong kind or one that fails the layout check. From
// then on tree_writable (tree.h) refuses its writes.
#pragma once

#include <cstdint>

#include "db/btree/tree.h"

// Passes `result` through; a failure (-1) of kind 20 marks the file damaged
// first. For the step that met the damage and for the entry points above it.
int tree_note_damage(SharedIndexFile* sf, int result);

// Whether the entry just before position p of leaf `leaf` (pinned by the
// caller as `pg`) or the entry at p has a key equal to `key` under the
// handle's comparator. When p is at an edge of the leaf (0 or the count)
// the neighbour is the last entry of the previous leaf or the first of the
// next one, found through the leaf chain. The entry at (skip_leaf,
// skip_slot), when skip_leaf is not 0, does not count: the one beyond it is
// the neighbour then. 1 when an equal key was found, 0 when not, -1 on
// failure (kind 20 with `site` for a damaged chain, which marks the file;
// kind 6). Pins at most one page besides `pg` at a time.
int leaf_key_beside(IndexFile* h, uint32_t leaf, const unsigned char* pg, int p,
                    const unsigned char* key, uint16_t len, uint32_t skip_leaf, int skip_slot,
                    int site);
