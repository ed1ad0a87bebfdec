// Tree search, the cursor moves and the reads under the cursor. Damage they
// meet (a cycle, a link out of range, a page of the wrong kind or layout)
// marks the file damaged.
#include <cstring>

#include "db/btree/damage.h"
#include "db/btree/tree.h"

namespace {

// Resets the count of leaf pages crossed in one walk.
void walk_reset(IndexFile* h) {
  // The count starts afresh here because a search or a jump to either end begins a new walk.
  // Direction 0 matches neither 1 nor -1, so the first crossing afterwards also restarts the count
  // in walk_step.
  h->walk_steps = 0;
  h->walk_direction = 0;
  h->walk_changes = h->shared->changes;
}

// Counts one crossing to a neighbouring leaf; false when a walk in one
// direction over an unchanged tree has crossed more pages than the file
// has (by its header and on disk), which only a cyclic leaf chain allows.
bool walk_step(IndexFile* h, int direction) {
  SharedIndexFile* sf = h->shared;
  // A turn or a change to the tree voids the count: the crossings so far no longer belong to one
  // pass over one fixed chain of leaves.
  if (h->walk_changes != sf->changes || h->walk_direction != direction) {
    h->walk_changes = sf->changes;
    h->walk_direction = direction;
    h->walk_steps = 0;
  }
  // The smaller of the two page counts is the bound. With last_page 12 and disk_pages 10, ten
  // crossings in one direction pass and the eleventh returns false.
  uint32_t pages = sf->last_page < sf->disk_pages ? sf->last_page : sf->disk_pages;
  return ++h->walk_steps <= pages;
}

}  // namespace

// Descends from the root to a leaf and sets the cursor there. Returns 1 when the cursor is on an
// entry, kCursorEnd when the tree is empty or the search runs past the last leaf, and -1 on
// failure. `landing` may be null; its other fields are filled only when `known` is true.
int tree_search(IndexFile* h, const unsigned char* key, uint16_t len, int32_t record,
                SearchLanding* landing) {
  if (landing) landing->known = false;
  SharedIndexFile* sf = h->shared;
  walk_reset(h);
  if (sf->root_page == 0) {
    cursor_set(h, kCursorEnd, 0, 0);
    return kCursorEnd;
  }
  uint32_t page = sf->root_page;
  for (int depth = 0;; ++depth) {
    // Child links that form a loop would keep the descent going forever; the depth limit turns
    // that into a damage error.
    if (depth > kMaxDepth) return tree_note_damage(sf, bt_fail(kErrDamaged, kSiteTreeSearch));
    PinnedPage pg = tree_get(sf, page, kNeedNode, kSiteTreeSearch);
    if (!pg) return tree_note_damage(sf, -1);
    PageSearch r = page_search(h, pg, key, len, record);
    if (!node_is_leaf(pg)) {
      uint32_t child = choose_child(pg, r, nullptr);
      if (pg.put(kSiteTreeSearch) < 0) return -1;
      page = child;
      continue;
    }
    uint32_t right = node_right(pg);
    if (landing && r.result <= 0) {
      // The cursor lands in this leaf: the entry it lands on is read now.
      landing->known = true;
      landing->key_equal = key_compare(h, key, len, entry_key(pg, r.position),
                                       entry_key_length(pg, r.position)) == 0;
      landing->record = entry_record(pg, r.position);
    }
    if (pg.put(kSiteTreeSearch) < 0) return -1;
    // A positive result means the position sought lies after this leaf's entries, so the cursor
    // goes to slot 0 of the right neighbour. That leaf is not read here, which is why `landing`
    // stays unknown in this case.
    if (r.result > 0) {
      if (right == 0) {
        cursor_set(h, kCursorEnd, 0, 0);
        return kCursorEnd;
      }
      cursor_set(h, kCursorOn, right, 0);
    } else {
      cursor_set(h, kCursorOn, page, r.position);
    }
    return 1;
  }
}

// Sets the position without reading the leaf; the slot is checked once cursor_page fetches it for
// a read.
int cursor_first(IndexFile* h) {
  SharedIndexFile* sf = h->shared;
  walk_reset(h);
  if (sf->root_page == 0) {
    cursor_set(h, kCursorEnd, 0, 0);
    return kCursorEnd;
  }
  cursor_set(h, kCursorOn, sf->first_leaf, 0);
  return 1;
}

int cursor_last(IndexFile* h) {
  SharedIndexFile* sf = h->shared;
  walk_reset(h);
  if (sf->root_page == 0) {
    // An empty tree leaves the cursor at the beginning here but at the end in cursor_first, so a
    // move in either direction finishes at once.
    cursor_set(h, kCursorBegin, 0, 0);
    return kCursorBegin;
  }
  PinnedPage pg = tree_get(sf, sf->last_leaf, kNeedLeaf, kSiteLast);
  if (!pg) return tree_note_damage(sf, -1);
  int n = node_count(pg);
  if (pg.put(kSiteLast) < 0) return -1;
  cursor_set(h, kCursorOn, sf->last_leaf, n - 1);
  return 1;
}

int cursor_next(IndexFile* h) {
  if (h->cursor_state == kCursorEnd) return kCursorEnd;
  if (h->cursor_state == kCursorBegin) return cursor_first(h);
  SharedIndexFile* sf = h->shared;
  PinnedPage pg = tree_get(sf, h->cursor_page, kNeedLeaf, kSiteNext);
  if (!pg) return tree_note_damage(sf, -1);
  int n = node_count(pg);
  uint32_t right = node_right(pg);
  if (pg.put(kSiteNext) < 0) return -1;
  // While the leaf has further entries only the slot moves. With n = 3, slot 1 becomes 2, and from
  // slot 2 the cursor crosses to the right neighbour.
  if (h->cursor_slot + 1 < n) {
    h->cursor_slot++;
    return 1;
  }
  if (right == 0) {
    cursor_set(h, kCursorEnd, 0, 0);
    return kCursorEnd;
  }
  if (!walk_step(h, 1)) return tree_note_damage(sf, bt_fail(kErrDamaged, kSiteNext));
  cursor_set(h, kCursorOn, right, 0);
  return 1;
}

// Mirrors cursor_next, but a crossing must also read the left leaf, since its entry count gives
// the slot to land on.
int cursor_prev(IndexFile* h) {
  if (h->cursor_state == kCursorBegin) return kCursorBegin;
  if (h->cursor_state == kCursorEnd) return cursor_last(h);
  SharedIndexFile* sf = h->shared;
  uint32_t page = h->cursor_page;
  PinnedPage pg = tree_get(sf, page, kNeedLeaf, kSitePrev);
  if (!pg) return tree_note_damage(sf, -1);
  uint32_t left = node_left(pg);
  if (pg.put(kSitePrev) < 0) return -1;
  if (h->cursor_slot > 0) {
    h->cursor_slot--;
    return 1;
  }
  if (left == 0) {
    cursor_set(h, kCursorBegin, 0, 0);
    return kCursorBegin;
  }
  if (!walk_step(h, -1)) return tree_note_damage(sf, bt_fail(kErrDamaged, kSitePrev));
  PinnedPage lp = tree_get(sf, left, kNeedLeaf, kSitePrev);
  if (!lp) {
    // The cursor stays on the first entry of the leaf it was leaving when the left one cannot be
    // read.
    cursor_set(h, kCursorOn, page, 0);
    return tree_note_damage(sf, -1);
  }
  int n = node_count(lp);
  if (lp.put(kSitePrev) < 0) {
    cursor_set(h, kCursorOn, page, 0);
    return -1;
  }
  cursor_set(h, kCursorOn, left, n - 1);
  return 1;
}

namespace {

// Gets the cursor's leaf and checks the slot; null on failure.
PinnedPage cursor_page(IndexFile* h, int site) {
  PinnedPage pg = tree_get(h->shared, h->cursor_page, kNeedLeaf, site);
  if (!pg) {
    tree_note_damage(h->shared, -1);
    return {};
  }
  // The stored slot can be out of range, since the moves set it without checking that the target
  // leaf has such an entry.
  if (h->cursor_slot < 0 || h->cursor_slot >= node_count(pg)) {
    pg.reset();
    bt_fail(kErrCursorSlot, site);
    return {};
  }
  return pg;
}

}  // namespace

int cursor_record(IndexFile* h, int32_t* record, int site) {
  // Off an entry, the cursor state itself is returned and *record is left untouched.
  if (h->cursor_state != kCursorOn) return h->cursor_state;
  PinnedPage pg = cursor_page(h, site);
  if (!pg) return -1;
  if (record) *record = entry_record(pg, h->cursor_slot);
  return pg.put(site);
}

// Copies at most buffer_size bytes of the key and does not report truncation; cursor_key_length
// gives the full length.
int cursor_key(IndexFile* h, void* buffer, uint16_t buffer_size) {
  if (h->cursor_state != kCursorOn) return h->cursor_state;
  PinnedPage pg = cursor_page(h, kSiteCurrentKey);
  if (!pg) return -1;
  uint16_t len = entry_key_length(pg, h->cursor_slot);
  uint16_t n = len < buffer_size ? len : buffer_size;
  if (buffer && n > 0) std::memcpy(buffer, entry_key(pg, h->cursor_slot), n);
  // The closing zero is written only when there is room: a 5-byte key in an 8-byte buffer gets one
  // at index 5, in a 5-byte buffer none.
  if (buffer && len < buffer_size) static_cast<unsigned char*>(buffer)[len] = 0;
  return pg.put(kSiteCurrentKey);
}

int cursor_key_length(IndexFile* h, uint16_t* length) {
  if (h->cursor_state != kCursorOn) return h->cursor_state;
  PinnedPage pg = cursor_page(h, kSiteCurrentKey);
  if (!pg) return -1;
  if (length) *length = entry_key_length(pg, h->cursor_slot);
  return pg.put(kSiteCurrentKey);
}
