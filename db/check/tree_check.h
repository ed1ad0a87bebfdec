// The structural check of one index file's B+-tree, shared by the engine's
// tests and the data-file tool: it reads every page it reaches through the
// page pool (the header image in memory included) and reports every
// invariant it finds broken, with the page it concerns, together with the
// entries of the leaves in chain order.
//
// Layer: db/check sits beside the index engine and reads its internals
// (db/btree/tree.h, page.h: the pages as the pool holds them). It may
// include db/btree, db/common and the standard library; the engine never
// includes it, and nothing of db/table, the user interface or the programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IndexFile;

// One entry of the tree: its key bytes and record number.
struct TreeEntry {
  std::string key;  // raw bytes
  int32_t record;
};

// The entry order the check expects: -1, 0 or +1.
using TreeEntryCompare = int (*)(const TreeEntry& a, const TreeEntry& b);

struct TreeCheckOptions {
  // Adjacent entries of one leaf whose keys are equal byte for byte must
  // share their key bytes (holds while only insertions have run; a branch
  // that loses a separator in a shift may join equal keys unshared).
  bool strict_sharing = true;
  // Every page 1 .. last_page must be in the tree or on the free list.
  bool all_pages_accounted = true;
  // Problems beyond this many are dropped (a damaged tree can break the
  // same rule on every page).
  size_t max_problems = 20;
};

struct TreeCheckResult {
  std::vector<std::string> problems;    // empty when every invariant holds
  std::vector<TreeEntry> leaf_entries;  // every leaf's entries, in tree order
  uint32_t tree_pages = 0;              // node pages reached from the root
  uint32_t free_pages = 0;              // pages on the free list
  bool ok() const { return problems.empty(); }
  // Adds a problem unless max_problems are there already.
  void add(const std::string& problem, size_t max_problems);
};

// Checks the tree of the file behind `handle`: page layouts and key
// packing, key sharing, ordering within and across pages under `compare`,
// separators, level chains, first_leaf / last_leaf, height, leaf depth, the
// free list, and that no page is reached twice or left unaccounted.
TreeCheckResult check_index_tree(IndexFile* handle, TreeEntryCompare compare,
                                 const TreeCheckOptions& options = {});

// The order of the entries of a table's index file: keys whose first bytes
// are both 0xFE or both 0xFF (the free-space map, written through the
// byte-wise comparator) compare byte by byte, every other pair without
// letter case; then record numbers.
int table_tree_compare(const TreeEntry& a, const TreeEntry& b);

// An entry for messages: printable bytes as they are, others as \xNN.
std::string describe_entry(const TreeEntry& entry);
