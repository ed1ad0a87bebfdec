// Insertion: descent to the leaf, insertion into a page, shifts into
// same-parent neighbours (right first, then left), the byte-balanced split,
// separator repair in the parents and root growth.
//
// Pages are held pinned only within one step; the parent and the position
// in it are passed down as numbers, as the descent found them. A repair
// keeps inserting into a branch (or its new right sibling) with that
// position even after a shift has taken separators out of the parent: a
// separator removed through it lies at or after the branch's position, so
// the parent's own repair, which re-inserts every unreferenced page from
// the one before that position up to the next referenced child, restores
// it.
#include <cstdlib>
#include <cstring>

#include "db/btree/damage.h"
#include "db/btree/split_point.h"
#include "db/btree/summary.h"
#include "db/btree/tree.h"

namespace {

// Results of an insertion into one page.
constexpr int kPlaced = 1;         // in the page, nothing else changed
constexpr int kSplit = 2;          // the page split; the parent lacks the new page
constexpr int kShifted = 4;        // entries shifted, the new entry went into the page
constexpr int kShiftedPlaced = 5;  // entries shifted, the new entry placed here or there

bool needs_repair(int code) {
  return code == kSplit || code == kShifted || code == kShiftedPlaced;
}

struct Entry {
  const unsigned char* key;
  uint16_t len;
  int32_t record;
  bool duplicates;
  uint32_t child;  // branch entries only
  // A separator made for a page of the level chain: its left neighbour on
  // that chain (0 for none or for an ordinary entry). The separator then
  // goes right after the child `after` in the branch, or in front of the
  // leftmost child whose left neighbour is `child`, without comparing
  // keys: the comparator of the handle that happens to trigger a repair
  // need not order the keys of other kinds of entry.
  uint32_t after = 0;
};

struct Parent {
  uint32_t page;  // 0: none
  int position;   // of the page in its parent
};

// Page sizes whose separators are copied into the frame itself; a file
// with larger pages takes the copy from the heap.
constexpr uint16_t kInlineSeparator = 512;

// A separator copied out of a leaf, freed with the frame that made it.
struct Separator {
  KeyCopy copy{};
  bool made = false;
  unsigned char inline_bytes[kInlineSeparator];
  Separator() = default;
  Separator(const Separator&) = delete;
  Separator& operator=(const Separator&) = delete;
  ~Separator() {
    if (made && copy.bytes != inline_bytes) keycopy_free(&copy);
  }
  // Copies the first entry of the leftmost leaf under `page`.
  int load(SharedIndexFile* sf, uint32_t page, int site) {
    if (!made) {
      if (sf->page_size <= kInlineSeparator) {
        copy = KeyCopy{inline_bytes, 0, 0};
      } else if (!keycopy_init(&copy, sf->page_size, site)) {
        return -1;
      }
      made = true;
    }
    return leftmost_entry(sf, page, &copy, site);
  }
  Entry entry(uint32_t child, uint32_t after = 0) const {
    return {copy.bytes, copy.length, copy.record, true, child, after};
  }
};

struct Inserter {
  IndexFile* h;
  SharedIndexFile* sf;
  uint16_t P;
  // A descent made for the entry being inserted (`top`) while the tree was
  // as it is: followed down to the leaf once instead of searching, then
  // dropped (null: search).
  const DescentPath* path = nullptr;
  const Entry* top = nullptr;
};

// Whether the path holds the step from `page` at `depth` of the descent.
bool on_path(const Inserter& in, uint32_t page, int depth) {
  return in.path && depth <= in.path->branches && in.path->page[depth] == page;
}

int insert_into_page(Inserter& in, uint32_t x, Parent parent, const Entry& e, int depth);

// Places `e` at position p of page `page` when it fits: 1 placed, 0 not, -1
// failure. In a branch p = -1 makes e's child the new leftmost child (the
// fit test is then for the old leftmost child's separator at position 0).
int try_place(Inserter& in, uint32_t page, unsigned char* pg, int p, const Entry& e) {
  if (node_is_leaf(pg)) {
    if (node_count(pg) > 0 && !node_fits(pg, in.P, p, e.key, e.len)) return 0;
    node_insert(pg, in.P, p, e.key, e.len, e.record, 0);
    cursors_inserted(in.sf, page, p);
    return 1;
  }
  if (node_count(pg) < 0) {
    node_insert_leftmost(pg, in.P, e.child, nullptr, 0, 0);
    return 1;
  }
  if (p >= 0) {
    if (!node_fits(pg, in.P, p, e.key, e.len)) return 0;
    node_insert(pg, in.P, p, e.key, e.len, e.record, e.child);
    return 1;
  }
  Separator sep;
  if (sep.load(in.sf, node_leftmost(pg), kSiteBranchLeftmostMove) < 0) return -1;
  if (!node_fits(pg, in.P, 0, sep.copy.bytes, sep.copy.length)) return 0;
  node_insert_leftmost(pg, in.P, e.child, sep.copy.bytes, sep.copy.length, sep.copy.record);
  return 1;
}

// Whether the page summary shows that the first entry a leaf shift would
// move (a key of `len` bytes) cannot be placed in neighbour leaf `page`: at
// its front (`at_end` false) or after its last entry. Placing it costs 8
// bytes, plus its key unless it equals the key at that end of the
// neighbour, which needs an equal length. When the first move fails the
// shift moves nothing and the neighbour is put back unchanged, so reading
// it cannot change the outcome.
bool summary_rules_out_shift(Inserter& in, uint32_t page, uint16_t len, bool at_end) {
  if (page == 0 || page > in.sf->last_page) return false;
  PageFacts f;
  if (!summary_facts(in.sf, page, &f) || f.kind != kKindLeaf || f.count <= 0) return false;
  uint16_t seam = at_end ? f.last_key_length : f.first_key_length;
  int cost = kLeafEntrySize + (seam == len ? 0 : len);
  return in.P - f.entry_bytes - kNodeHeaderSize < cost;
}

// The key length of the entry a shift tries to move first: entry i of the
// page, or the new entry when i is outside the page.
uint16_t first_moved_length(const unsigned char* pg, int i, const Entry& e) {
  return i >= 0 && i < node_count(pg) ? entry_key_length(pg, i) : e.len;
}

// Right shift of page x (pinned as pg) into its right neighbour, the
// parent pinned as ppg. Updates *p; returns kPlaced (nothing), kShifted or
// kShiftedPlaced, -1 on failure.
int shift_right(Inserter& in, uint32_t x, unsigned char* pg, unsigned char* ppg, Parent parent,
                int p, const Entry& e, bool* parent_changed) {
  uint32_t r = node_right(pg);
  if (node_is_leaf(pg)) {
    // The first move is of the last entry at or after p, or of the new
    // entry when p is at the end.
    int first = p <= node_count(pg) - 1 ? node_count(pg) - 1 : node_count(pg);
    if (summary_rules_out_shift(in, r, first_moved_length(pg, first, e), false)) {
      summary_counts.shift_skipped++;
      return kPlaced;
    }
    summary_counts.shift_read++;
  }
  PinnedPage rpg = tree_get(in.sf, r, node_is_leaf(pg) ? kNeedLeaf : kNeedBranch, kSiteRightShift);
  if (!rpg) return -1;
  rpg.mark_dirty();  // every way out puts the neighbour back dirty
  bool leaf = node_is_leaf(pg);
  int code = kPlaced;
  bool placed = false;
  for (int i = node_count(pg) - 1; i >= p && i >= 0; --i) {
    Entry moved{entry_key(pg, i), entry_key_length(pg, i), entry_record(pg, i), true,
                leaf ? 0 : entry_child(pg, i)};
    int fit = try_place(in, r, rpg, leaf ? 0 : -1, moved);
    if (fit < 0) return -1;
    if (fit == 0) break;
    if (leaf) {
      cursors_moved(in.sf, x, i, r, 0);
      node_remove(pg, in.P, i);
      cursors_removed(in.sf, x, i, node_count(pg), node_right(pg));
    } else {
      node_remove(pg, in.P, i);
    }
    code = kShifted;
    int here = try_place(in, x, pg, p, e);
    if (here < 0) return -1;
    if (here > 0) {
      code = kShiftedPlaced;
      placed = true;
      break;
    }
  }
  if (!placed && p == node_count(pg)) {
    int there = try_place(in, r, rpg, leaf ? 0 : -1, e);
    if (there < 0) return -1;
    if (there > 0) code = kShiftedPlaced;
  }
  if (code != kPlaced) {
    node_remove(ppg, in.P, parent.position + 1);
    *parent_changed = true;
  }
  if (rpg.put_dirty(kSiteRightShift) < 0) return -1;
  return code;
}

// Left shift of page x into its left neighbour; *p follows the entries
// that leave. Same results as shift_right.
int shift_left(Inserter& in, uint32_t x, unsigned char* pg, unsigned char* ppg, Parent parent,
               int* p, const Entry& e, bool* parent_changed) {
  uint32_t l = node_left(pg);
  bool leaf = node_is_leaf(pg);
  if (leaf) {
    // The first move is of entry 0 while p > 0, or of the new entry.
    if (summary_rules_out_shift(in, l, first_moved_length(pg, *p >= 1 ? 0 : -1, e), true)) {
      summary_counts.shift_skipped++;
      return kPlaced;
    }
    summary_counts.shift_read++;
  }
  PinnedPage lpg = tree_get(in.sf, l, leaf ? kNeedLeaf : kNeedBranch, kSiteLeftShift);
  if (!lpg) return -1;
  if (!leaf && node_count(lpg) < 0) return lpg.put(kSiteLeftShift) < 0 ? -1 : 1;
  lpg.mark_dirty();  // every way out from here puts the neighbour back dirty
  int code = kPlaced;
  bool placed = false;
  int low = leaf ? 1 : 0;  // a leaf moves entries while p > 0, a branch while p >= 0
  while (*p >= low) {
    int at = node_count(lpg);
    if (leaf) {
      Entry moved{entry_key(pg, 0), entry_key_length(pg, 0), entry_record(pg, 0), true, 0};
      int fit = try_place(in, l, lpg, at, moved);
      if (fit < 0) return -1;
      if (fit == 0) break;
      cursors_moved(in.sf, x, 0, l, at);
      node_remove(pg, in.P, 0);
      cursors_removed(in.sf, x, 0, node_count(pg), node_right(pg));
    } else {
      Separator sep;
      if (sep.load(in.sf, node_leftmost(pg), kSiteLeftShift) < 0) return -1;
      int fit = try_place(in, l, lpg, at, sep.entry(node_leftmost(pg)));
      if (fit < 0) return -1;
      if (fit == 0) break;
      node_remove(pg, in.P, -1);
    }
    --*p;
    code = kShifted;
    int here = try_place(in, x, pg, *p, e);
    if (here < 0) return -1;
    if (here > 0) {
      code = kShiftedPlaced;
      placed = true;
      break;
    }
  }
  if (!placed && *p == low - 1) {
    int there = try_place(in, l, lpg, node_count(lpg), e);
    if (there < 0) return -1;
    if (there > 0) code = kShiftedPlaced;
  }
  if (code != kPlaced) {
    node_remove(ppg, in.P, parent.position);
    *parent_changed = true;
  }
  if (lpg.put_dirty(kSiteLeftShift) < 0) return -1;
  return code;
}

// Split of page x (pinned as pg, marked dirty, put back here) for the entry
// e at p.
int split(Inserter& in, uint32_t x, PinnedPage& pg, Parent parent, int p, Entry e, int depth) {
  SharedIndexFile* sf = in.sf;
  bool leaf = node_is_leaf(pg);
  Separator front;
  if (!leaf && p < 0) {
    // The new child goes in front of the leftmost child: make it the
    // leftmost child now and insert the old one as entry 0.
    if (front.load(sf, node_leftmost(pg), kSiteLeftmostLeaf) < 0) return -1;
    uint32_t old = node_leftmost(pg);
    set_leftmost(pg, e.child);
    e = front.entry(old);
    p = 0;
  }
  const int n = node_count(pg);
  SplitPoint at = split_point(pg, in.P, p, e.key, e.len);
  const int k = at.keep;
  const bool go_right = at.new_entry_right;

  // The new right page.
  uint32_t nr = page_allocate(sf);
  if (nr == 0) return -1;
  PinnedPage npg = tree_get(sf, nr, kNeedAny, kSiteAllocate);
  if (!npg) return -1;
  npg.mark_dirty();
  uint32_t old_right = node_right(pg);
  if (leaf) {
    node_init_leaf(npg, sf->page_size, x, old_right);
  } else {
    node_init_branch(npg, sf->page_size, k < n ? entry_child(pg, k) : e.child, x, old_right);
  }
  if (old_right != 0) {
    PinnedPage orp = tree_get(sf, old_right, kNeedNode, kSiteLeftLink);
    if (!orp) return -1;
    set_left(orp, nr);
    if (orp.put_dirty(kSiteLeftLink) < 0) return -1;
  } else if (leaf) {
    sf->last_leaf = nr;
  }
  set_right(pg, nr);

  bool placed = false;
  if (k < n) {
    node_move_tail(pg, npg, sf->page_size, k);
    if (leaf) cursors_split(sf, x, k, nr);
  } else if (!leaf) {
    // Nothing moves: the new entry's child is the new page's only child.
    set_count(npg, 0);
    placed = true;
  }
  sf->changes++;
  int put_new = npg.put(kSiteSplitMove);
  int put_old = pg.put(kSiteSplitMove);
  if (put_new < 0 || put_old < 0) return -1;
  if (!placed) {
    int r = go_right ? insert_into_page(in, nr, Parent{0, 0}, e, depth + 1)
                     : insert_into_page(in, x, parent, e, depth + 1);
    if (r < 0) return -1;
  }
  return kSplit;
}

// Overflow of page x (pinned as pg, put back here) at position p.
int overflow(Inserter& in, uint32_t x, PinnedPage& pg, Parent parent, int p, const Entry& e,
             int depth) {
  SharedIndexFile* sf = in.sf;
  bool shifted = false;
  pg.mark_dirty();  // every way out puts the page back dirty
  if (parent.page != 0) {
    PinnedPage ppg = tree_get(sf, parent.page, kNeedBranch, kSiteRightShift);
    if (!ppg) return -1;
    bool parent_changed = false;
    int code = kPlaced;
    int pc = node_count(ppg);
    uint32_t right = node_right(pg);
    if (parent.position < pc - 1 && right != 0 && right != x) {
      code = shift_right(in, x, pg, ppg, parent, p, e, &parent_changed);
      if (code < 0) {
        ppg.mark_dirty();
        return -1;
      }
      if (code == kShifted) shifted = true;
    }
    uint32_t left = node_left(pg);
    if (code != kShiftedPlaced && parent.position >= 0 && left != 0 && left != x) {
      code = shift_left(in, x, pg, ppg, parent, &p, e, &parent_changed);
      if (code < 0) {
        ppg.mark_dirty();
        return -1;
      }
      if (code == kShifted) shifted = true;
    }
    int put = parent_changed ? ppg.put_dirty(kSiteLeftShift) : ppg.put(kSiteLeftShift);
    if (put < 0) return -1;
    if (code == kShiftedPlaced) {
      if (pg.put(kSitePageInsert) < 0) return -1;
      return kShiftedPlaced;
    }
  }
  int here = try_place(in, x, pg, p, e);
  if (here < 0) return -1;
  if (here > 0) {
    if (pg.put(kSitePageInsert) < 0) return -1;
    return shifted ? kShifted : kPlaced;
  }
  return split(in, x, pg, parent, p, e, depth);
}

// Position of a chain separator in branch pg: after the child e.after, or
// -1 when e.child is the left neighbour of the leftmost child (or the
// branch has no child yet). 1 found, 0 not a neighbour here, -1 failure.
int chain_position(Inserter& in, const unsigned char* pg, const Entry& e, int* at) {
  int n = node_count(pg);
  if (n < 0) {
    *at = -1;
    return 1;
  }
  for (int j = -1; j < n; ++j) {
    if (branch_child(pg, j) == e.after) {
      *at = j + 1;
      return 1;
    }
  }
  PinnedPage lm = tree_get(in.sf, node_leftmost(pg), kNeedNode, kSitePageInsert);
  if (!lm) return -1;
  bool before = node_left(lm) == e.child;
  if (lm.put(kSitePageInsert) < 0) return -1;
  if (!before) return 0;
  *at = -1;
  return 1;
}

// True (1) when branch `page` references `child`; -1 on failure.
int has_child(Inserter& in, uint32_t page, uint32_t child) {
  PinnedPage pg = tree_get(in.sf, page, kNeedBranch, kSiteSeparatorRepair);
  if (!pg) return -1;
  int found = 0;
  for (int j = -1; j < node_count(pg); ++j)
    if (branch_child(pg, j) == child) found = 1;
  if (pg.put(kSiteSeparatorRepair) < 0) return -1;
  return found;
}

int insert_into_page(Inserter& in, uint32_t x, Parent parent, const Entry& e, int depth) {
  SharedIndexFile* sf = in.sf;
  if (depth > kMaxDepth) return bt_fail(kErrDamaged, kSitePageInsert);
  PinnedPage pg = tree_get(sf, x, kNeedNode, kSitePageInsert);
  if (!pg) return -1;
  // A failure puts the page back dirty, as the insertion's failures do with
  // the pages they hold; a refusal puts it back as it was.
  auto failed = [&pg]() {
    pg.mark_dirty();
    return -1;
  };
  PageSearch r;
  if (&e == in.top && on_path(in, x, depth) && depth == in.path->branches) {
    r = in.path->found;
  } else {
    r = page_search(in.h, pg, e.key, e.len, e.record);
  }
  // The path leads to this leaf only as it was: a split or a shift after
  // this point changes it.
  in.path = nullptr;
  int p = r.position;
  bool leaf = node_is_leaf(pg);
  bool placed_by_chain = false;
  if (!leaf && e.after != 0) {
    int at = 0;
    int chain = chain_position(in, pg, e, &at);
    if (chain < 0) return failed();
    if (chain > 0) {
      p = at;
      placed_by_chain = true;
    }
  }
  if (!placed_by_chain && r.result == 0) return bt_fail(kErrEntryExists, kSitePageInsert);
  if (!leaf && p == 0 && !placed_by_chain) {
    if (node_count(pg) < 0) {
      p = -1;
    } else {
      uint32_t lm;
      if (leftmost_leaf(sf, node_leftmost(pg), &lm, kSiteLeftmostLeaf) < 0) return failed();
      PinnedPage lpg = tree_get(sf, lm, kNeedLeaf, kSiteLeftmostLeaf);
      if (!lpg) return failed();
      int c = node_count(lpg) > 0 ? entry_compare(in.h, e.key, e.len, e.record, lpg, 0) : 1;
      lpg.reset();
      if (c == 0) return bt_fail(kErrEntryExists, kSitePageInsert);
      if (c < 0) p = -1;
    }
  }
  if (leaf && !e.duplicates) {
    // An equal key may also be the last entry of the previous leaf or the
    // first of the next one when p is at an edge of this leaf.
    int equal = leaf_key_beside(in.h, x, pg, p, e.key, e.len, 0, -1, kSitePageInsert);
    if (equal != 0) return equal < 0 ? -1 : bt_fail(kErrDuplicateKey, kSitePageInsert);
  }
  int fit = try_place(in, x, pg, p, e);
  if (fit < 0) return failed();
  if (fit > 0) {
    if (pg.put_dirty(kSitePageInsert) < 0) return -1;
    return kPlaced;
  }
  return overflow(in, x, pg, parent, p, e, depth);
}

// Sibling links of a page; kind 20 via tree_get for a damaged link.
int links_of(Inserter& in, uint32_t page, uint32_t* left, uint32_t* right, int site) {
  PinnedPage pg = tree_get(in.sf, page, kNeedNode, site);
  if (!pg) return -1;
  if (left) *left = node_left(pg);
  if (right) *right = node_right(pg);
  return pg.put(site);
}
// The right link of a page. A node page the summary knows (its bytes passed
// the checks a read makes, and every change since was noted) answers from
// the summary: the read would give the same link.
int right_of(Inserter& in, uint32_t page, uint32_t* right, int site) {
  PageFacts f;
  if (page != 0 && page <= in.sf->last_page && summary_facts(in.sf, page, &f) &&
      (f.kind == kKindLeaf || f.kind == kKindBranch)) {
    *right = f.right;
    return 1;
  }
  return links_of(in, page, nullptr, right, site);
}

// Separator repair of branch x after its child at position q changed; x's
// parent and position are those of the descent, also for x's right sibling
// when the repair goes on there.
int repair(Inserter& in, uint32_t x, int q, Parent xparent, int depth) {
  SharedIndexFile* sf = in.sf;
  const int site = kSiteSeparatorRepair;
  PinnedPage xpg = tree_get(sf, x, kNeedBranch, site);
  if (!xpg) return -1;
  auto failed = [&xpg]() {  // a failure puts the branch back dirty
    xpg.mark_dirty();
    return -1;
  };
  int s = q - 1 < -1 ? -1 : q - 1;
  if (s >= node_count(xpg)) s = node_count(xpg) - 1;
  uint32_t c;
  if (right_of(in, branch_child(xpg, s), &c, site) < 0) return failed();
  ++s;
  if (s < node_count(xpg) && entry_child(xpg, s) == c) {
    if (right_of(in, c, &c, site) < 0) return failed();
    ++s;
  }
  uint32_t stop = 0;
  if (s < node_count(xpg)) {
    stop = entry_child(xpg, s);
  } else if (node_right(xpg) != 0) {
    PinnedPage rpg = tree_get(sf, node_right(xpg), kNeedBranch, site);
    if (!rpg) return failed();
    stop = node_leftmost(rpg);
    rpg.reset();
  }
  if (xpg.put(site) < 0) return -1;

  int code = kPlaced;
  Separator sep;
  // The chain below x holds at most the pages the file has now; splits of
  // x add pages at x's level only, so they must not extend the bound (a
  // cyclic chain would otherwise grow the file without end).
  const uint32_t chain_limit = sf->last_page;
  for (uint32_t steps = 0; c != stop; ++steps) {
    if (c == 0 || steps > chain_limit) return bt_fail(kErrDamaged, site);
    if (sep.load(sf, c, site) < 0) return -1;
    uint32_t left, right;
    if (links_of(in, c, &left, &right, site) < 0) return -1;
    int r = insert_into_page(in, x, xparent, sep.entry(c, left), depth + 1);
    if (r < 0) return -1;
    if (needs_repair(r)) {
      code = r;
      // Later separators follow this one: go on in the right sibling when
      // it went there.
      int here = has_child(in, x, c);
      if (here < 0) return -1;
      if (!here) {
        uint32_t xr;
        if (right_of(in, x, &xr, site) < 0) return -1;
        if (xr != 0) {
          int there = has_child(in, xr, c);
          if (there < 0) return -1;
          if (there) x = xr;
        }
      }
    }
    c = right;
  }
  return code;
}

// Descent through branch x (with x's parent and x's position in it) to the
// leaf.
int descend(Inserter& in, uint32_t x, Parent xparent, const Entry& e, int depth) {
  SharedIndexFile* sf = in.sf;
  if (depth > kMaxDepth) return bt_fail(kErrDamaged, kSitePageInsert);
  int q = -1;
  uint32_t child = 0;
  bool leaf = false;
  if (&e == in.top && on_path(in, x, depth) && depth < in.path->branches) {
    // The descent crossed this branch and its child as a branch or a leaf.
    q = in.path->position[depth];
    child = in.path->page[depth + 1];
    leaf = depth + 1 == in.path->branches;
  } else {
    in.path = nullptr;
    PinnedPage pg = tree_get(sf, x, kNeedBranch, kSitePageInsert);
    if (!pg) return -1;
    child = choose_child(pg, page_search(in.h, pg, e.key, e.len, e.record), &q);
    if (pg.put(kSitePageInsert) < 0) return -1;
    PinnedPage cpg = tree_get(sf, child, kNeedNode, kSitePageInsert);
    if (!cpg) return -1;
    leaf = node_is_leaf(cpg);
    if (cpg.put(kSitePageInsert) < 0) return -1;
  }
  int r = leaf ? insert_into_page(in, child, Parent{x, q}, e, depth + 1)
               : descend(in, child, Parent{x, q}, e, depth + 1);
  if (needs_repair(r)) r = repair(in, x, q, xparent, depth + 1);
  return r;
}

// Root growth after the top level returned a repair code.
int grow_root(Inserter& in) {
  SharedIndexFile* sf = in.sf;
  const int site = kSiteRootGrowth;
  for (int round = 0; round <= kMaxDepth; ++round) {
    uint32_t old = sf->root_page;
    uint32_t old_last = sf->last_page;
    uint32_t root = page_allocate(sf);
    if (root == 0) return bt_fail(bt_error_kind, site);
    PinnedPage pg = tree_get(sf, root, kNeedAny, site);
    if (!pg) return -1;
    node_init_branch(pg, sf->page_size, old, 0, 0);
    set_count(pg, 0);
    if (pg.put_dirty(site) < 0) return -1;
    sf->root_page = root;
    sf->height++;
    uint32_t t = root;
    uint32_t c;
    if (right_of(in, old, &c, site) < 0) return -1;
    Separator sep;
    // As in repair: the old top level is bounded by the pages of the file
    // before the new level started growing.
    const uint32_t chain_limit = old_last;
    for (uint32_t steps = 0; c != 0; ++steps) {
      if (steps > chain_limit) return bt_fail(kErrDamaged, site);
      if (sep.load(sf, c, site) < 0) return -1;
      uint32_t left, right;
      if (links_of(in, c, &left, &right, site) < 0) return -1;
      int r = insert_into_page(in, t, Parent{0, 0}, sep.entry(c, left), 0);
      if (r < 0) return -1;
      if (r == kSplit && right_of(in, t, &t, site) < 0) return -1;
      c = right;
    }
    if (t == sf->root_page) return 1;
  }
  return bt_fail(kErrDamaged, site);
}

// tree_insert without the damage mark.
int insert_entry(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                 int duplicates_allowed, const DescentPath* path) {
  SharedIndexFile* sf = h->shared;
  if (len > max_key_length(sf->page_size)) return -1;
  if (!key && len > 0) return -1;
  Entry e{key, len, record, duplicates_allowed != 0, 0};
  Inserter in{h, sf, sf->page_size, sf->root_page != 0 ? path : nullptr, &e};
  if (sf->root_page == 0) {
    uint32_t page = page_allocate(sf);
    if (page == 0) return bt_fail(bt_error_kind, kSiteFirstEntry);
    PinnedPage pg = tree_get(sf, page, kNeedAny, kSiteFirstEntry);
    if (!pg) return -1;
    node_init_leaf(pg, sf->page_size, 0, 0);
    if (pg.put_dirty(kSiteFirstEntry) < 0) return -1;
    sf->root_page = sf->first_leaf = sf->last_leaf = page;
    sf->height = 1;
    return insert_into_page(in, page, Parent{0, 0}, e, 0) < 0 ? -1 : 1;
  }
  // A root with siblings would make root growth build a level over the
  // whole chain it sits in.
  PinnedPage pg = tree_get(sf, sf->root_page, kNeedRoot, kSitePageInsert);
  if (!pg) return -1;
  bool leaf = node_is_leaf(pg);
  if (pg.put(kSitePageInsert) < 0) return -1;
  int r = leaf ? insert_into_page(in, sf->root_page, Parent{0, 0}, e, 0)
               : descend(in, sf->root_page, Parent{0, 0}, e, 0);
  if (r < 0) return -1;
  if (needs_repair(r) && grow_root(in) < 0) return -1;
  return 1;
}

}  // namespace

int tree_insert(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                int duplicates_allowed) {
  SharedIndexFile* sf = h->shared;
  if (tree_writable(sf, kSitePageInsert) < 0) return -1;
  return tree_note_damage(sf, insert_entry(h, key, len, record, duplicates_allowed, nullptr));
}

int tree_insert_along(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                      int duplicates_allowed, const DescentPath* path) {
  SharedIndexFile* sf = h->shared;
  if (tree_writable(sf, kSitePageInsert) < 0) return -1;
  return tree_note_damage(sf, insert_entry(h, key, len, record, duplicates_allowed, path));
}
