// Deletion of one entry: the descent, the removal from a leaf, and the
// shrinking of the root when it is left with a single child. Merges and the
// cleaning of branch pages are in merge.cpp.
#include "db/btree/delete.h"

#include "db/btree/codes.h"
#include "db/btree/damage.h"

namespace {

struct Target {
  const unsigned char* key;
  uint16_t len;
  int32_t record;
  // A descent to the entry made since the tree last changed: followed
  // instead of searching (null: search). leaf_only learns whether the
  // deletion changed nothing but the entry's leaf.
  const DescentPath* path = nullptr;
  bool* leaf_only = nullptr;
};

// Whether the path holds the step from `page` at `depth`.
bool on_path(const Target& t, uint32_t page, int depth) {
  return t.path && depth <= t.path->branches && t.path->page[depth] == page;
}

// Reads whether `page` is a leaf; a free page is a damaged tree (kind 20
// with `free_site`). 1 leaf, 0 branch, -1 failure.
int is_leaf_page(SharedIndexFile* sf, uint32_t page, int free_site) {
  PinnedPage pg = tree_get(sf, page, kNeedAny, kSiteLeftmostLink);
  if (pg == nullptr) return -1;
  bool free_page = node_is_free(pg);
  bool leaf = node_is_leaf(pg);
  if (pg.put(kSiteLeftmostLink) < 0) return -1;
  if (free_page) return bt_fail(kErrDamaged, free_site);
  return leaf ? 1 : 0;
}

// Removes the entry from leaf `page`, whose position in `parent` is q
// (parent 0 for a root leaf). A leaf left empty is freed (result 3); one
// left below the merge mark is merged with a neighbour when they fit.
int delete_from_leaf(IndexFile* h, uint32_t page, uint32_t parent, int q, const Target& t,
                     int depth) {
  SharedIndexFile* sf = h->shared;
  uint16_t size = sf->page_size;
  PinnedPage pg = tree_get(sf, page, kNeedLeaf, kSiteDeleteLeaf);
  if (pg == nullptr) return -1;
  PageSearch s = on_path(t, page, depth) && depth == t.path->branches
                     ? t.path->found
                     : page_search(h, pg, t.key, t.len, t.record);
  if (s.result != 0) {
    pg.put(kSiteDeleteLeaf);
    return bt_fail(kErrNotFound, kSiteDeleteLeaf);
  }
  int count = node_count(pg);
  node_remove(pg, size, s.position);
  sf->changes++;
  cursors_removed(sf, page, s.position, count - 1, node_right(pg));
  int result = kDeleteDone;
  bool below_mark = false;
  if (count == 1)
    result = page_free(sf, page, kSiteDeleteLeaf) < 0 ? -1 : kDeleteLostChild;
  else
    below_mark = node_page_used(pg, size) < merge_mark(size);
  // The leaf is put back before the merges so that they have the pool's
  // buffers to themselves (a merge pins the parent, both neighbours and the
  // page after them while it frees one).
  if (pg.put_dirty(kSiteDeleteLeaf) < 0) return -1;
  if (t.leaf_only) *t.leaf_only = result == kDeleteDone && !below_mark;
  if (result == kDeleteDone && below_mark) return merge_around(h, parent, q);
  return result;
}

// Deletes through branch `page` (position `position` in `parent`; parent 0
// for the root): chooses the child, deletes below it, and cleans the branch
// when the child level lost a page.
int delete_through(IndexFile* h, uint32_t page, uint32_t parent, int position, const Target& t,
                   int depth) {
  SharedIndexFile* sf = h->shared;
  if (depth > kMaxDepth) return bt_fail(kErrDamaged, kSiteDeleteChild);
  int q = -1;
  uint32_t child = 0;
  int leaf = 0;
  if (on_path(t, page, depth) && depth < t.path->branches) {
    // The descent crossed this branch and its child as a branch or a leaf.
    q = t.path->position[depth];
    child = t.path->page[depth + 1];
    leaf = depth + 1 == t.path->branches ? 1 : 0;
  } else {
    PinnedPage pg = tree_get(sf, page, kNeedBranch, kSiteDeleteChild);
    if (pg == nullptr) return -1;
    child = choose_child(pg, page_search(h, pg, t.key, t.len, t.record), &q);
    if (pg.put(kSiteDeleteChild) < 0) return -1;
    leaf = is_leaf_page(sf, child, kSiteDeleteLeaf);
    if (leaf < 0) return -1;
  }
  int result = leaf ? delete_from_leaf(h, child, page, q, t, depth + 1)
                    : delete_through(h, child, page, q, t, depth + 1);
  if (result != kDeleteLostChild) return result;
  return clean_branch(h, page, q, parent, position);
}

// The root lost its last entry (a leaf, already freed) or was left with
// only its leftmost child, which becomes the root; the tree loses one level.
// A root branch without any child (count -1: its single child, itself a
// branch with a single child, has just been freed) means the index is
// empty: the root is freed and the height becomes 0.
int shrink_root(SharedIndexFile* sf) {
  uint32_t root = sf->root_page;
  PinnedPage pg = tree_get(sf, root, kNeedAny, kSiteRootShrink);
  if (pg == nullptr) return -1;
  int result = 1;
  bool childless = !node_is_leaf(pg) && node_count(pg) < 0;
  sf->root_page = childless ? 0 : node_leftmost(pg);
  if (node_leftmost(pg) != 0 && page_free(sf, root, kSiteRootShrink) < 0) result = -1;
  if (childless) sf->height = 0;
  if (sf->height > 0) sf->height--;
  sf->changes++;
  if (pg.put_dirty(kSiteRootShrink) < 0) return -1;
  return result;
}

}  // namespace

int tree_delete(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record) {
  return tree_delete_along(h, key, len, record, nullptr, nullptr);
}

int tree_delete_along(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                      const DescentPath* path, bool* leaf_only) {
  SharedIndexFile* sf = h->shared;
  if (leaf_only) *leaf_only = false;
  if (sf->root_page == 0) return bt_fail(kErrEmpty, kSiteDeleteEmpty);
  if (key == nullptr && len > 0) return bt_fail(kErrNotFound, kSiteDeleteLeaf);
  Target t{key, len, record, path, leaf_only};
  int leaf = on_path(t, sf->root_page, 0) ? (path->branches == 0 ? 1 : 0)
                                          : is_leaf_page(sf, sf->root_page, kSiteDeleteFreeRoot);
  if (leaf < 0) return -1;
  int result = leaf ? delete_from_leaf(h, sf->root_page, 0, -1, t, 0)
                    : delete_through(h, sf->root_page, 0, -1, t, 0);
  if (result < 0) return -1;
  if (result == kDeleteLostChild && shrink_root(sf) < 0) return -1;
  return 1;
}

int delete_call(IndexFile* file, const void* key, uint16_t key_length, int32_t record) {
  bt_operation = kOpDelete;
  if (bt_validate(file) < 0) return -1;
  SharedIndexFile* sf = file->shared;
  if (tree_writable(sf, kSiteDeleteLeaf) < 0) return -1;
  return tree_note_damage(
      sf, tree_delete(file, static_cast<const unsigned char*>(key), key_length, record));
}
