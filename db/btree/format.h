// The index file format: the one description of the bytes of a .IDX file,
// and the offsets and sizes every reader and writer of them uses (page.h
// for node pages, header.cpp for page 0, the pool for the page size).
//
// FILE FORMAT
//
// An index file (.IDX) holds one B+-tree. It is a sequence of pages of
// page_size bytes; page N lies at byte N * page_size (a 32-bit product).
// All integers are little-endian. Page number 0 is the header page and
// means "none" in every link.
//
// Page 0, the header (26 bytes, then zeros to the end of the page):
//
//    0  u16  page_size    33 or more
//    2  u32  root_page    root node, 0 while the index is empty
//    6  u32  last_page    highest page allocated (0 in a new file)
//   10  u32  first_leaf   leftmost leaf, 0 while empty
//   14  u32  last_leaf    rightmost leaf, 0 while empty
//   18  u32  free_list    first free page, 0 = none
//   22  u16  height       levels: 0 empty, 1 root is a leaf, +1 per branch level
//   24  u16  check_word   XOR of the twelve u16 words at offsets 0, 2, .. 22
//
// A new file is page 0 alone: page_size, 22 zero bytes, check_word equal to
// page_size, zeros.
//
// Node page header (16 bytes):
//
//    0  u32  leftmost_child  leaf: 0xFFFFFFFF (the leaf mark); branch: the
//                            child holding everything below entry 0; free
//                            page: 0
//    4  u32  left_sibling    previous page of the level (free page: next
//                            page of the free list)
//    8  u32  right_sibling   next page of the level
//   12  i16  entry_count     entries in the page; -1 marks a branch without
//                            any child (only while the tree is restructured)
//   14  u16  key_start       offset of the lowest key byte; page_size when
//                            no key bytes are stored
//
// The entries follow at offset 16 in ascending order. A leaf entry is
// 8 bytes: u16 key_offset, u16 key_length, i32 record_number. A branch
// entry is 12 bytes: the same, then u32 child_page, the child holding
// everything from this separator up to the next one.
//
// Key area: the key bytes of all entries lie contiguously from key_start to
// the end of the page, in entry order. Consecutive entries either share one
// key_offset (a run of equal keys stored once; sharing is decided by exact
// byte equality) or the second key starts where the first ends. Entry 0's
// key starts at key_start and the last entry's key ends at page_size. The
// bytes between the entry array and key_start carry no information; every
// range the engine gives up while editing a page is zeroed.
//
// Entries ascend by key under the comparator of the handle, then by record
// number as a signed integer. A branch separator is a copy of the first
// entry of the leftmost leaf reachable from its child at the time it was
// made. Each level is a doubly linked chain in key order; first_leaf and
// last_leaf are the ends of the leaf chain. A freed page gets
// leftmost_child 0 and left_sibling = the old free-list head; allocation
// takes the head first, else appends a zeroed page at once.
//
// The offsets below are from the start of page 0, of a node page and of an
// entry.
#pragma once

#include <cstdint>

// --- page 0, the header -----------------------------------------------------
constexpr int kHeaderPageSizeAt = 0;    // u16
constexpr int kHeaderRootPageAt = 2;    // u32
constexpr int kHeaderLastPageAt = 6;    // u32
constexpr int kHeaderFirstLeafAt = 10;  // u32
constexpr int kHeaderLastLeafAt = 14;   // u32
constexpr int kHeaderFreeListAt = 18;   // u32
constexpr int kHeaderHeightAt = 22;     // u16
constexpr int kHeaderCheckWordAt = 24;  // u16: XOR of the u16 words before it
constexpr int kHeaderSize = 26;         // bytes of page 0 that carry the header

// --- node page header ---------------------------------------------------------
constexpr int kNodeLeftmostAt = 0;           // u32
constexpr int kNodeLeftAt = 4;               // u32
constexpr int kNodeRightAt = 8;              // u32
constexpr int kNodeCountAt = 12;             // i16
constexpr int kNodeKeyStartAt = 14;          // u16
constexpr int kNodeHeaderSize = 16;          // the entries start here
constexpr uint32_t kLeafMark = 0xFFFFFFFFu;  // leftmost_child of a leaf
constexpr uint32_t kFreePageMark = 0;        // leftmost_child of a free page

// --- entries ------------------------------------------------------------------
constexpr int kEntryKeyOffsetAt = 0;  // u16
constexpr int kEntryKeyLengthAt = 2;  // u16
constexpr int kEntryRecordAt = 4;     // i32
constexpr int kEntryChildAt = 8;      // u32, branch entries only
constexpr int kLeafEntrySize = 8;
constexpr int kBranchEntrySize = 12;

// --- limits -------------------------------------------------------------------
// The smallest page size a file may have (its longest key: 5 bytes).
constexpr int kMinPageSize = 33;
// The longest key: a node header plus one branch entry must leave room for it.
constexpr int max_key_length(int page_size) {
  return page_size - kNodeHeaderSize - kBranchEntrySize;
}
