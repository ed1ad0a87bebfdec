// The structural check of one index file's B+-tree, shared by the engine's
// tests and the data-file tool: it reads every page it reaches through the
// page pool (the header image in memory included) and reports every
// invariant it finds broken, as a kind of problem with the page it
// concerns, together with the entries of the leaves in chain order.
//
// Layer: db/check sits beside the index engine and reads its internals
// (db/btree/tree.h, page.h: the pages as the pool holds them); its
// inspection of a table's files (table_audit.h) knows the table layer's
// keys through table.h. It may include db/btree, db/table/table.h,
// db/common and the standard library; neither the engine nor the table
// layer includes it, nor does it include the user interface or the
// programs. Programs use this header and table_audit.h only.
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

// What a problem of the tree is about. The message of each (see
// tree_problem_text) names its page the way the comment shows.
enum class TreeProblemKind : uint8_t {
  kPageUnreadable,      // "page N cannot be read, pool error E"
  kTooDeep,             // "page N: tree too deep"
  kLinkOutOfRange,      // "page N: link out of range" (N the link)
  kReachedTwice,        // "page N: reached twice"
  kFreeInTree,          // "page N: free page inside the tree"
  kBadLayout,           // "page N: bad layout"
  kEmptyLeaf,           // "page N: leaf without entries"
  kEmptyBranch,         // "page N: branch without children"
  kOutOfOrder,          // "page N: entries I and J out of order"
  kBelowBound,          // "page N: entry (...) below bound"
  kNotBelowBound,       // "page N: entry (...) not below bound"
  kSharedUnequal,       // "page N: shared key bytes of unequal keys"
  kEqualUnshared,       // "page N: equal keys I,J not shared"
  kLeafDepth,           // "page N: leaf at another depth"
  kRoots,               // "level 0: more than one root" (no page)
  kLeftLink,            // "level L: page N left link X, expected Y"
  kRightLink,           // "level L: page N right link X, expected Y"
  kEmptyTreeHeader,     // "empty tree with leaf ends or height set" (no page)
  kFirstLeaf,           // "first_leaf X, expected Y" (no page)
  kLastLeaf,            // "last_leaf X, expected Y" (no page)
  kHeight,              // "height X, expected Y" (no page)
  kFreeListCycle,       // "free list has a cycle" (no page)
  kFreeBeyondLast,      // "free page N: beyond last_page"
  kFreeTwice,           // "free page N: also in the tree or listed twice"
  kFreeNotMarked,       // "free page N: not marked free"
  kLastPageBeyondFile,  // "last_page N beyond the file's P pages" (N the claimed last page)
  kPageLost,            // "page N lost": neither in the tree nor on the free list
};

// The page of a problem that concerns no one page.
constexpr uint32_t kNoTreePage = UINT32_MAX;

// One broken invariant: its kind, the page it concerns (the level too, for
// the problems of a level), and what is wrong without the page ("bad
// layout", "left link 3, expected 0").
struct TreeProblem {
  TreeProblemKind kind;
  uint32_t page = kNoTreePage;
  int level = -1;  // kRoots, kLeftLink, kRightLink
  std::string detail;
};

// The whole message of a problem, its page named as the kind's comment shows.
std::string tree_problem_text(const TreeProblem& problem);

// A free-list problem: kFreeBeyondLast, kFreeTwice, kFreeNotMarked.
bool on_free_list(TreeProblemKind kind);

struct TreeCheckResult {
  std::vector<TreeProblem> problems;    // empty when every invariant holds
  std::vector<TreeEntry> leaf_entries;  // every leaf's entries, in tree order
  uint32_t tree_pages = 0;              // node pages reached from the root
  uint32_t free_pages = 0;              // pages on the free list
  bool ok() const { return problems.empty(); }
  // Adds a problem unless max_problems are there already.
  void add(const TreeProblem& problem, size_t max_problems);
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
