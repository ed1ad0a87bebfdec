// Node pages of an index file: byte-exact accessors of the node header and
// the entries, space accounting, page initialisation, the layout check run
// on every page read from disk, and the two elementary edits (insert one
// entry, remove one entry) on which insertion and deletion are built. The
// file format and its offsets are in format.h.
//
// Every function takes the page bytes and the file's page size P. Entry
// positions are 0 .. count - 1; a branch also has position -1, its
// leftmost child. Key bytes of two entries are shared only when they are
// equal byte for byte (keys_equal), whatever the handle's comparator says:
// one tree holds keys written through comparators that disagree on
// equality, and a shared key must reproduce both entries' bytes exactly.
#pragma once

#include <cstdint>

#include "db/btree/format.h"
#include "db/common/le.h"

// --- node header ----------------------------------------------------------
inline uint32_t node_leftmost(const unsigned char* pg) {
  return get32(pg + kNodeLeftmostAt);
}
inline uint32_t node_left(const unsigned char* pg) {
  return get32(pg + kNodeLeftAt);
}
inline uint32_t node_right(const unsigned char* pg) {
  return get32(pg + kNodeRightAt);
}
inline int node_count(const unsigned char* pg) {
  return int16_t(get16(pg + kNodeCountAt));
}
inline uint16_t node_key_start(const unsigned char* pg) {
  return get16(pg + kNodeKeyStartAt);
}
inline void set_leftmost(unsigned char* pg, uint32_t v) {
  put32(pg + kNodeLeftmostAt, v);
}
inline void set_left(unsigned char* pg, uint32_t v) {
  put32(pg + kNodeLeftAt, v);
}
inline void set_right(unsigned char* pg, uint32_t v) {
  put32(pg + kNodeRightAt, v);
}
inline void set_count(unsigned char* pg, int v) {
  put16(pg + kNodeCountAt, uint16_t(int16_t(v)));
}
inline void set_key_start(unsigned char* pg, uint16_t v) {
  put16(pg + kNodeKeyStartAt, v);
}

inline bool node_is_leaf(const unsigned char* pg) {
  return node_leftmost(pg) == kLeafMark;
}
inline bool node_is_free(const unsigned char* pg) {
  return node_leftmost(pg) == kFreePageMark;
}
inline int node_entry_size(const unsigned char* pg) {
  return node_is_leaf(pg) ? kLeafEntrySize : kBranchEntrySize;
}

// --- entries (0 <= i < count) ---------------------------------------------
inline unsigned char* entry_at(unsigned char* pg, int i) {
  return pg + kNodeHeaderSize + i * node_entry_size(pg);
}
inline const unsigned char* entry_at(const unsigned char* pg, int i) {
  return pg + kNodeHeaderSize + i * node_entry_size(pg);
}
inline uint16_t entry_key_offset(const unsigned char* pg, int i) {
  return get16(entry_at(pg, i) + kEntryKeyOffsetAt);
}
inline uint16_t entry_key_length(const unsigned char* pg, int i) {
  return get16(entry_at(pg, i) + kEntryKeyLengthAt);
}
inline int32_t entry_record(const unsigned char* pg, int i) {
  return int32_t(get32(entry_at(pg, i) + kEntryRecordAt));
}
inline uint32_t entry_child(const unsigned char* pg, int i) {
  return get32(entry_at(pg, i) + kEntryChildAt);
}
inline void set_entry_key_offset(unsigned char* pg, int i, uint16_t offset) {
  put16(entry_at(pg, i) + kEntryKeyOffsetAt, offset);
}
inline const unsigned char* entry_key(const unsigned char* pg, int i) {
  return pg + entry_key_offset(pg, i);
}
// Child at position i of a branch: the leftmost child for -1.
inline uint32_t branch_child(const unsigned char* pg, int i) {
  return i < 0 ? node_leftmost(pg) : entry_child(pg, i);
}

// Byte-for-byte key equality: the test for sharing key bytes and for
// counting what an entry costs.
bool keys_equal(const unsigned char* a, uint16_t a_len, const unsigned char* b, uint16_t b_len);

// True when entries i and j store their keys once: the same key_offset and
// the same key_length. (An empty key and the key after it also start at one
// offset without sharing anything.)
bool entries_share(const unsigned char* pg, int i, int j);

// --- space accounting -----------------------------------------------------

// Bytes used by entries i .. j: (j - i + 1) * E plus their key bytes.
// 0 when j < i; a negative i counts as 0.
int node_used(const unsigned char* pg, int i, int j);
// Bytes used by the whole page, the node header included.
int node_page_used(const unsigned char* pg, uint16_t page_size);
// key_start - kNodeHeaderSize - count * E.
int node_free(const unsigned char* pg);
// What adding an entry with this key at position p costs: E alone when the
// key equals the key of entry p - 1 or of entry p (those that exist), else
// E + key length.
int node_insert_cost(const unsigned char* pg, int p, const unsigned char* key, uint16_t len);
// Fit test counting only entries i .. j (the whole page for node_fits):
// P - used(i .. j) - kNodeHeaderSize >= cost (computed without 16-bit wrap-around);
// neighbours outside i .. j are not considered for sharing.
bool node_fits_range(const unsigned char* pg, uint16_t page_size, int p, const unsigned char* key,
                     uint16_t len, int i, int j);
bool node_fits(const unsigned char* pg, uint16_t page_size, int p, const unsigned char* key,
               uint16_t len);

// --- initialisation -------------------------------------------------------

// A leaf with no entries: leaf mark, the two links, count 0, key_start P.
// The rest of the page is left as it is.
void node_init_leaf(unsigned char* pg, uint16_t page_size, uint32_t left, uint32_t right);
// A branch without any child yet: leftmost child as given, count -1,
// key_start P.
void node_init_branch(unsigned char* pg, uint16_t page_size, uint32_t leftmost, uint32_t left,
                      uint32_t right);

// --- the two elementary edits ----------------------------------------------

// Inserts an entry at position p (0 <= p <= count); the caller has checked
// that it fits. The key bytes are shared with entry p or p - 1 when equal
// byte for byte (checked in that order), otherwise stored just below the
// key of entry p, the lower keys moving down. `child` is written only in a
// branch.
void node_insert(unsigned char* pg, uint16_t page_size, int p, const unsigned char* key,
                 uint16_t len, int32_t record, uint32_t child);

// Makes `child` the new leftmost child of a branch. With count -1 it simply
// becomes the leftmost child and count becomes 0; otherwise the old
// leftmost child is pushed into a new entry 0 with the given separator (the
// first entry of the leftmost leaf under it). The caller has checked that
// the separator fits at position 0.
void node_insert_leftmost(unsigned char* pg, uint16_t page_size, uint32_t child,
                          const unsigned char* sep_key, uint16_t sep_len, int32_t sep_record);

// Removes the entry at position p. Its key bytes are given back (the lower
// keys move up, the freed bytes are zeroed) unless they are shared with a
// neighbour; the vacated slot is zeroed. In a branch p = -1 removes the
// leftmost child: with count 0 the page is left with count -1, otherwise
// entry 0's child becomes the leftmost child and entry 0 is removed.
// Nothing happens for count < 1 (after the leftmost step).
void node_remove(unsigned char* pg, uint16_t page_size, int p);

// Keeps entries 0 .. k - 1 of `from` and moves entries k .. count - 1 into
// the empty page `to` of the same kind (a leaf: as entries 0 ..; a branch:
// entry k's child becomes `to`'s leftmost child and its separator is
// dropped). Keys are packed at the end of both pages with their sharing
// kept; every byte `from` gives up is zeroed. 0 <= k < count.
void node_move_tail(unsigned char* from, unsigned char* to, uint16_t page_size, int k);

// Appends every entry of `from` to the end of `to` (both leaves, or both
// branches whose separators are already in place), keeping order and
// sharing, and sharing from's first key with to's last key when they are
// equal byte for byte. The caller has checked the space. `from` is left
// as it was.
void node_append_all(unsigned char* to, const unsigned char* from, uint16_t page_size);

// --- layout check -----------------------------------------------------------

// True when a page read from disk may be used: a free page (leftmost child
// 0) needs only a free-list link <= last_page; a node page needs links
// <= last_page, a leftmost child that is the leaf mark or a page 1 ..
// last_page, a count that fits (-1 only in a branch with no key bytes),
// kNodeHeaderSize + count * E <= key_start <= P, keys packed exactly as the format
// demands (entry 0 at key_start, each next key shared or adjacent, the last
// ending at P), and branch children in 1 .. last_page.
bool node_layout_ok(const unsigned char* pg, uint16_t page_size, uint32_t last_page);
