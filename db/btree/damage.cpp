// The damage mark of a file, the refusal of writes to a damaged file, and
// the look at the entries beside a new entry's place across leaf edges.
#include "db/btree/damage.h"

namespace {

// The pages a walk along the leaf chain can meet: those the file holds by
// its header and on disk.
uint32_t chain_bound(const SharedIndexFile* sf) {
  return sf->last_page < sf->disk_pages ? sf->last_page : sf->disk_pages;
}

// Compares `key` with the first entry met from slot i of leaf `page`
// (pinned by the caller as `pg`) going in `direction` (+1 forwards, -1
// backwards), over the skipped entry and on through the leaf chain. 1 equal,
// 0 not equal or no entry there, -1 failure.
int equal_from(IndexFile* h, uint32_t page, const unsigned char* pg, int i, int direction,
               const unsigned char* key, uint16_t len, uint32_t skip_leaf, int skip_slot,
               int site) {
  SharedIndexFile* sf = h->shared;
  const unsigned char* at = pg;
  PinnedPage held;  // a neighbour pinned here
  int result = 0;
  for (uint32_t hops = 0;;) {
    if (i >= 0 && i < node_count(at)) {
      if (page == skip_leaf && i == skip_slot) {
        i += direction;
        continue;
      }
      result = key_compare(h, key, len, entry_key(at, i), entry_key_length(at, i)) == 0 ? 1 : 0;
      break;
    }
    uint32_t next = direction > 0 ? node_right(at) : node_left(at);
    if (next == 0) break;
    if (held != nullptr) {
      if (held.put(site) < 0) {
        result = -1;
        break;
      }
    }
    // Every leaf but the root holds an entry, so only a cyclic chain (of
    // pages left empty by damage) goes on for longer than the file's pages.
    if (next == page || ++hops > chain_bound(sf)) {
      result = bt_fail(kErrDamaged, site);
      break;
    }
    held = tree_get(sf, next, kNeedLeaf, site);
    if (held == nullptr) {
      result = -1;
      break;
    }
    // The neighbour must link back to the leaf it was reached from.
    if ((direction > 0 ? node_left(held) : node_right(held)) != page) {
      result = bt_fail(kErrDamaged, site);
      break;
    }
    at = held;
    page = next;
    i = direction > 0 ? 0 : node_count(at) - 1;
  }
  if (held != nullptr && held.put(site) < 0 && result >= 0) result = -1;
  return tree_note_damage(sf, result);
}

}  // namespace

int tree_writable(SharedIndexFile* sf, int site) {
  return sf->damaged ? bt_fail(kErrDamaged, site) : 1;
}

int tree_note_damage(SharedIndexFile* sf, int result) {
  if (result == -1 && bt_error_kind == kErrDamaged) sf->damaged = true;
  return result;
}

int leaf_key_beside(IndexFile* h, uint32_t leaf, const unsigned char* pg, int p,
                    const unsigned char* key, uint16_t len, uint32_t skip_leaf, int skip_slot,
                    int site) {
  int after = equal_from(h, leaf, pg, p, 1, key, len, skip_leaf, skip_slot, site);
  if (after != 0) return after;
  return equal_from(h, leaf, pg, p - 1, -1, key, len, skip_leaf, skip_slot, site);
}
