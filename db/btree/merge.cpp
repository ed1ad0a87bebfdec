// Merging neighbouring pages after a deletion, and cleaning a branch of the
// references to children that were freed.
//
// Two neighbours under the same parent are merged when their entries and
// stored keys together with one page header use fewer bytes than the merge
// mark; the right one is appended to the left one and freed. A leaf is only
// considered when it has itself fallen below the mark. Key bytes are shared
// across the seam only when they are equal byte for byte, so the merged
// page reproduces every entry's bytes exactly.
//
// A merge check of two leaves that cannot merge is decided from the page
// summary when it knows both: the two are then not read at all.
#include "db/btree/codes.h"
#include "db/btree/delete.h"
#include "db/btree/summary.h"

namespace {

// Whether the summary shows that leaves a and b cannot merge: both known as
// leaves, a's right link is b (what try_merge checks on the pages), and
// even when b's first key shares its bytes with a's last one (possible only
// when their lengths agree) the two stay at or above the merge mark.
// Reading them then changes nothing: try_merge would put both back as they
// were.
bool summary_rules_out_merge(SharedIndexFile* sf, uint32_t a, uint32_t b) {
  if (a == 0 || b == 0 || a > sf->last_page || b > sf->last_page) return false;
  PageFacts fa, fb;
  if (!summary_facts(sf, a, &fa) || !summary_facts(sf, b, &fb)) return false;
  if (fa.kind != kKindLeaf || fb.kind != kKindLeaf || fa.right != b) return false;
  bool may_share = fa.count > 0 && fb.count > 0 && fa.last_key_length == fb.first_key_length;
  int least =
      fa.entry_bytes + fb.entry_bytes - (may_share ? fb.first_key_length : 0) + kNodeHeaderSize;
  return least >= merge_mark(sf->page_size);
}

// 1 when `page` is a free page, 0 when it is a node, -1 on failure.
int page_is_free(SharedIndexFile* sf, uint32_t page, int site) {
  PinnedPage pg = tree_get(sf, page, kNeedAny, site);
  if (pg == nullptr) return -1;
  bool free_page = node_is_free(pg);
  if (pg.put(site) < 0) return -1;
  return free_page ? 1 : 0;
}

bool last_key_equals(const unsigned char* pg, const unsigned char* key, uint16_t len) {
  int n = node_count(pg);
  return n > 0 && keys_equal(entry_key(pg, n - 1), entry_key_length(pg, n - 1), key, len);
}

bool first_key_equals(const unsigned char* pg, const unsigned char* key, uint16_t len) {
  return node_count(pg) > 0 && keys_equal(entry_key(pg, 0), entry_key_length(pg, 0), key, len);
}

// Puts back both pages of a merge attempt; keeps the first failure.
int put_pair(PinnedPage& a, PinnedPage& b, bool dirty, int result) {
  int ra = dirty ? a.put_dirty(kSiteMergeMove) : a.put(kSiteMergedSize);
  int rb = dirty ? b.put_dirty(kSiteMergePage) : b.put(kSiteMergePage);
  return ra < 0 || rb < 0 ? -1 : result;
}

// Merges page b into its left neighbour a when they fit together below the
// merge mark: 3 when merged (b is freed), 1 when not, -1 on failure.
int try_merge(IndexFile* h, uint32_t a, uint32_t b) {
  SharedIndexFile* sf = h->shared;
  uint16_t size = sf->page_size;
  if (summary_rules_out_merge(sf, a, b)) {
    summary_counts.merge_skipped++;
    return kDeleteDone;
  }
  summary_counts.merge_read++;
  PinnedPage pa = tree_get(sf, a, kNeedNode, kSiteMergedSize);
  if (pa == nullptr) return -1;
  PinnedPage pb = tree_get(sf, b, kNeedNode, kSiteMergePage);
  if (pb == nullptr) {
    pa.put(kSiteMergedSize);
    return -1;
  }
  bool leaf = node_is_leaf(pa);
  if (leaf != node_is_leaf(pb) || node_right(pa) != b) {
    put_pair(pa, pb, false, -1);
    return bt_fail(kErrDamaged, kSiteMergedSize);
  }
  int na = node_count(pa);
  int nb = node_count(pb);
  // The separator that b's leftmost child gets in a.
  KeyCopy k0{nullptr, 0, 0};
  if (!leaf) {
    if (!keycopy_init(&k0, size, kSiteMergedSize) ||
        leftmost_entry(sf, node_leftmost(pb), &k0, kSiteMergedSize) < 0) {
      keycopy_free(&k0);
      put_pair(pa, pb, false, -1);
      return -1;
    }
  }
  bool merge = !leaf && na == 0 && nb == 0;
  if (!merge) {
    int adjust = 0;
    if (leaf) {
      if (nb > 0 && last_key_equals(pa, entry_key(pb, 0), entry_key_length(pb, 0)))
        adjust = -entry_key_length(pb, 0);
    } else {
      bool with_a = last_key_equals(pa, k0.bytes, k0.length);
      bool with_b = first_key_equals(pb, k0.bytes, k0.length);
      const int e = kBranchEntrySize;
      adjust = with_a && with_b ? e - k0.length : (!with_a && !with_b ? e + k0.length : e);
    }
    int combined = node_used(pa, 0, na - 1) + node_used(pb, 0, nb - 1) + adjust + kNodeHeaderSize;
    merge = combined < merge_mark(size);
  }
  if (!merge) {
    keycopy_free(&k0);
    return put_pair(pa, pb, false, kDeleteDone);
  }
  if (leaf) {
    node_append_all(pa, pb, size);
    cursors_merged(sf, b, a, na);
  } else {
    node_insert(pa, size, na < 0 ? 0 : na, k0.bytes, k0.length, k0.record, node_leftmost(pb));
    node_append_all(pa, pb, size);
  }
  keycopy_free(&k0);
  sf->changes++;
  int freed = page_free(sf, b, kSiteMergePage);
  return put_pair(pa, pb, true, freed < 0 ? -1 : kDeleteLostChild);
}

}  // namespace

int merge_around(IndexFile* h, uint32_t parent, int q) {
  if (parent == 0) return kDeleteDone;
  SharedIndexFile* sf = h->shared;
  PinnedPage pg = tree_get(sf, parent, kNeedBranch, kSiteRebalance);
  if (pg == nullptr) return -1;
  bool merged = false;
  int result = 0;
  uint32_t a;
  if (q >= 0) {
    a = branch_child(pg, q - 1);
    uint32_t c = branch_child(pg, q);
    int c_free = page_is_free(sf, c, kSiteRebalance);
    if (c_free == 0) {
      result = try_merge(h, a, c);
      if (result == kDeleteDone) return pg.put(kSiteRebalance) < 0 ? -1 : kDeleteDone;
      merged = result == kDeleteLostChild;
    }
    if (c_free < 0 || result < 0) {
      pg.put(kSiteRebalance);
      return -1;
    }
  } else {
    a = node_leftmost(pg);
  }
  if (q < node_count(pg) - 1) {
    int a_free = page_is_free(sf, a, kSiteRebalance);
    if (a_free == 0) result = try_merge(h, a, branch_child(pg, q + 1));
    if (a_free < 0 || result < 0) {
      pg.put(kSiteRebalance);
      return -1;
    }
    merged = merged || result == kDeleteLostChild;
  }
  if (pg.put(kSiteRebalance) < 0) return -1;
  return merged ? kDeleteLostChild : kDeleteDone;
}

int clean_branch(IndexFile* h, uint32_t page, int q, uint32_t parent, int position) {
  SharedIndexFile* sf = h->shared;
  uint16_t size = sf->page_size;
  PinnedPage pg = tree_get(sf, page, kNeedBranch, kSiteRebalance);
  if (pg == nullptr) return -1;
  auto fail = [&]() {
    pg.put(kSiteRebalance);
    return -1;
  };
  // The first position whose child may have been freed: q - 1, or past the
  // children before it that are still in use.
  int s = q - 1 < -1 ? -1 : q - 1;
  for (int step = 0; step < 2 && s < node_count(pg); ++step) {
    int f = page_is_free(sf, branch_child(pg, s), kSiteRebalance);
    if (f < 0) return fail();
    if (f == 1) break;
    ++s;
  }
  // The child that position s must hold: the right neighbour of the child
  // before it, or for the leftmost position the child after it.
  uint32_t expected = 0;
  if (s >= 0) {
    PinnedPage before = tree_get(sf, branch_child(pg, s - 1), kNeedAny, kSiteRebalance);
    if (before == nullptr) return fail();
    expected = node_right(before);
    if (before.put(kSiteRebalance) < 0) return fail();
  } else if (node_count(pg) > 0) {
    expected = entry_child(pg, 0);
  } else if (node_right(pg) != 0) {
    PinnedPage right = tree_get(sf, node_right(pg), kNeedBranch, kSiteRebalance);
    if (right == nullptr) return fail();
    expected = node_leftmost(right);
    if (right.put(kSiteRebalance) < 0) return fail();
  }
  while (s < node_count(pg) && branch_child(pg, s) != expected) node_remove(pg, size, s);
  sf->changes++;
  int result = kDeleteDone;
  bool root = page == sf->root_page;
  if (root && node_count(pg) <= 0) {
    result = kDeleteLostChild;
  } else if (!root && node_count(pg) < 0) {
    result = page_free(sf, page, kSiteRebalance) < 0 ? -1 : kDeleteLostChild;
  }
  if (pg.put_dirty(kSiteRebalance) < 0) return -1;
  if (result == kDeleteDone && parent != 0) return merge_around(h, parent, position);
  return result;
}
