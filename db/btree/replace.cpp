// Replacement of one entry by another. When the new entry belongs in the
// leaf that holds the old one and fits there once the old one is gone, the
// exchange is made inside that leaf and no other page changes; otherwise
// the old entry is deleted and the new one inserted. Every refusal (the new
// entry exists, its key is a duplicate, the old entry is missing) comes
// before anything changes.
#include "db/btree/codes.h"
#include "db/btree/damage.h"
#include "db/btree/delete.h"

namespace {

bool follow_descents = true;

struct Located {
  uint32_t leaf;
  PageSearch at;
  DescentPath path;
};

// Finds the leaf where (key, record) belongs and its position there,
// without moving any cursor. Kind 19 for an empty index.
int locate(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record, Located* out) {
  if (h->shared->root_page == 0) return bt_fail(kErrEmpty, kSiteTreeSearch);
  return descend_to_leaf(h, key, len, record, &out->leaf, &out->at, kSiteTreeSearch, &out->path);
}

// Whether the cursor stands on the entry (key, record) and no neighbour in
// its leaf could be taken for it: 1 yes, 0 not known (the cursor is on
// another entry, or on one at an edge of its leaf, where an equal entry
// may lie in the next leaf), -1 when the leaf cannot be read. Entries are
// in (key, record) order, so an entry equal under the comparator lies next
// to it; when there is none, the descent to (key, record) ends exactly
// under the cursor.
int cursor_holds_only(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record) {
  PinnedPage pg = tree_get(h->shared, h->cursor_page, kNeedLeaf, kSiteTreeSearch);
  if (!pg) return -1;
  int slot = h->cursor_slot;
  int count = node_count(pg);
  bool only = slot > 0 && slot + 1 < count && entry_compare(h, key, len, record, pg, slot) == 0 &&
              entry_compare(h, key, len, record, pg, slot - 1) != 0 &&
              entry_compare(h, key, len, record, pg, slot + 1) != 0;
  if (pg.put(kSiteTreeSearch) < 0) return -1;
  return only ? 1 : 0;
}

// Deletes the old entry and inserts the new one in another leaf, right
// after the descents to both that found them (o, n) with nothing changed
// since: the deletion follows the old entry's descent; when it changed only
// that leaf, which is not the new entry's, the insertion follows the new
// entry's.
int move_entry(IndexFile* h, const unsigned char* ok, uint16_t old_length, int32_t old_record,
               const Located& o, const unsigned char* nk, uint16_t new_length, int32_t new_record,
               const Located& n, int duplicates_allowed) {
  bool leaf_only = false;
  if (tree_delete_along(h, ok, old_length, old_record, follow_descents ? &o.path : nullptr,
                        &leaf_only) < 0)
    return -1;
  return tree_insert_along(h, nk, new_length, new_record, duplicates_allowed,
                           follow_descents && leaf_only ? &n.path : nullptr) < 0
             ? -1
             : 1;
}

// The replacement after handle validation, without the damage mark.
int replace_entry(IndexFile* h, const unsigned char* ok, uint16_t old_length, int32_t old_record,
                  const unsigned char* nk, uint16_t new_length, int32_t new_record,
                  int duplicates_allowed) {
  SharedIndexFile* sf = h->shared;
  uint16_t size = sf->page_size;
  if (new_length > max_key_length(size)) return -1;
  // Keys given by a null pointer with a length: the new one is refused as
  // bt_insert refuses it, the old one cannot be found.
  if (nk == nullptr && new_length > 0) return -1;
  if (ok == nullptr && old_length > 0) return bt_fail(kErrNotFound, kSiteTreeSearch);

  // The same entry: nothing changes but a cursor on it, which steps on.
  if (old_record == new_record && key_compare(h, ok, old_length, nk, new_length) == 0) {
    if (h->cursor_state != kCursorOn) return 1;
    int under = cursor_holds_only(h, ok, old_length, old_record);
    if (under < 0) return -1;
    if (under > 0) return cursor_next(h) == kBtFailed ? -1 : 1;
    Located o;
    if (locate(h, ok, old_length, old_record, &o) < 0) return -1;
    if (o.at.result != 0) return bt_fail(kErrNotFound, kSiteTreeSearch);
    // Stepping past the last entry leaves the cursor at the end; only a
    // failed page read is a failure.
    if (h->cursor_page == o.leaf && h->cursor_slot == o.at.position && cursor_next(h) == kBtFailed)
      return -1;
    return 1;
  }

  if (sf->root_page == 0) return bt_fail(kErrEmpty, kSiteTreeSearch);
  Located n, o;
  if (locate(h, nk, new_length, new_record, &n) < 0) return -1;
  if (n.at.result == 0) return bt_fail(kErrEntryExists, kSitePageInsert);
  // The old entry is looked up before the duplicate check, which must not
  // count it as a neighbour, but its absence is reported after that check.
  if (locate(h, ok, old_length, old_record, &o) < 0) return -1;
  bool o_found = o.at.result == 0;
  bool same_leaf = o_found && o.leaf == n.leaf;
  // Without a duplicate check the new entry's leaf is needed only for an
  // exchange inside it.
  if (duplicates_allowed && !same_leaf) {
    if (!o_found) return bt_fail(kErrNotFound, kSiteTreeSearch);
    return move_entry(h, ok, old_length, old_record, o, nk, new_length, new_record, n,
                      duplicates_allowed);
  }

  PinnedPage pg = tree_get(sf, n.leaf, kNeedLeaf, kSiteTreeSearch);
  if (pg == nullptr) return -1;
  int p = n.at.position;
  if (!duplicates_allowed) {
    // The neighbours the new entry will have once the old one is gone, in
    // this leaf or across its edges, as the insertion looks for them: the
    // refusal comes before anything changes.
    int equal = leaf_key_beside(h, n.leaf, pg, p, nk, new_length, o_found ? o.leaf : 0,
                                o_found ? o.at.position : -1, kSiteTreeSearch);
    if (equal != 0) {
      pg.put(kSiteTreeSearch);
      return equal < 0 ? -1 : bt_fail(kErrDuplicateKey, kSitePageInsert);
    }
  }
  if (!o_found) {
    pg.put(kSiteTreeSearch);
    return bt_fail(kErrNotFound, kSiteTreeSearch);
  }

  bool changed = false;
  if (same_leaf) {
    int count = node_count(pg);
    int at = o.at.position;
    node_remove(pg, size, at);
    sf->changes++;
    cursors_removed(sf, n.leaf, at, count - 1, node_right(pg));
    if (at < p) --p;
    changed = true;
    if (node_fits(pg, size, p, nk, new_length)) {
      node_insert(pg, size, p, nk, new_length, new_record, 0);
      cursors_inserted(sf, n.leaf, p);
      return pg.put_dirty(kSiteTreeSearch) < 0 ? -1 : 1;
    }
  }
  // The leaf is put back before the general deletion and insertion, which
  // need the pool's buffers for themselves.
  if ((changed ? pg.put_dirty(kSiteTreeSearch) : pg.put(kSiteTreeSearch)) < 0) return -1;
  if (same_leaf) return tree_insert(h, nk, new_length, new_record, duplicates_allowed) < 0 ? -1 : 1;
  return move_entry(h, ok, old_length, old_record, o, nk, new_length, new_record, n,
                    duplicates_allowed);
}

}  // namespace

int replace_call(IndexFile* file, const void* old_key, uint16_t old_length, int32_t old_record,
                 const void* new_key, uint16_t new_length, int32_t new_record,
                 int duplicates_allowed) {
  bt_operation = kOpReplace;
  if (bt_validate(file) < 0) return -1;
  SharedIndexFile* sf = file->shared;
  if (tree_writable(sf, kSiteTreeSearch) < 0) return -1;
  return tree_note_damage(
      sf, replace_entry(file, static_cast<const unsigned char*>(old_key), old_length, old_record,
                        static_cast<const unsigned char*>(new_key), new_length, new_record,
                        duplicates_allowed));
}

void replace_set_follow(bool follow) {
  follow_descents = follow;
}
