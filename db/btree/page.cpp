// Node pages of an index file. The file format is described in format.h.
#include "db/btree/page.h"

#include <cstring>

bool keys_equal(const unsigned char* a, uint16_t a_len, const unsigned char* b, uint16_t b_len) {
  return a_len == b_len && (a_len == 0 || std::memcmp(a, b, a_len) == 0);
}

namespace {

bool entry_key_equals(const unsigned char* pg, int i, const unsigned char* key, uint16_t len) {
  return keys_equal(entry_key(pg, i), entry_key_length(pg, i), key, len);
}

}  // namespace

bool entries_share(const unsigned char* pg, int i, int j) {
  return entry_key_offset(pg, i) == entry_key_offset(pg, j) &&
         entry_key_length(pg, i) == entry_key_length(pg, j);
}

int node_used(const unsigned char* pg, int i, int j) {
  if (i < 0) i = 0;
  if (j < i) return 0;
  int keys = entry_key_offset(pg, j) + entry_key_length(pg, j) - entry_key_offset(pg, i);
  return (j - i + 1) * node_entry_size(pg) + keys;
}

int node_page_used(const unsigned char* pg, uint16_t page_size) {
  int n = node_count(pg);
  if (n < 0) n = 0;
  return n * node_entry_size(pg) + (page_size - node_key_start(pg)) + kNodeHeaderSize;
}

int node_free(const unsigned char* pg) {
  int n = node_count(pg);
  if (n < 0) n = 0;
  return node_key_start(pg) - kNodeHeaderSize - n * node_entry_size(pg);
}

namespace {

// Extra key bytes needed when an entry whose key differs byte for byte goes
// between two entries of one run: the run must be stored twice.
int run_split_cost(const unsigned char* pg, int p, const unsigned char* key, uint16_t len) {
  int n = node_count(pg);
  if (p <= 0 || p >= n || !entries_share(pg, p - 1, p)) return 0;
  if (entry_key_equals(pg, p, key, len)) return 0;
  return entry_key_length(pg, p);
}

}  // namespace

int node_insert_cost(const unsigned char* pg, int p, const unsigned char* key, uint16_t len) {
  int n = node_count(pg);
  int e = node_entry_size(pg);
  if ((p > 0 && p - 1 < n && entry_key_equals(pg, p - 1, key, len)) ||
      (p >= 0 && p < n && entry_key_equals(pg, p, key, len)))
    return e;
  return e + len + run_split_cost(pg, p, key, len);
}

bool node_fits_range(const unsigned char* pg, uint16_t page_size, int p, const unsigned char* key,
                     uint16_t len, int i, int j) {
  int e = node_entry_size(pg);
  int cost = e + len;
  if (p - 1 >= i && p - 1 <= j && p > 0 && entry_key_equals(pg, p - 1, key, len)) cost = e;
  if (p >= i && p <= j && entry_key_equals(pg, p, key, len)) cost = e;
  if (cost > e && p - 1 >= i && p <= j) cost += run_split_cost(pg, p, key, len);
  // Plain int arithmetic: the same result as 16-bit signed values for every
  // page size below 32768, and no wrap-around for larger pages.
  int room = page_size - node_used(pg, i, j) - kNodeHeaderSize;
  return room >= cost;
}

bool node_fits(const unsigned char* pg, uint16_t page_size, int p, const unsigned char* key,
               uint16_t len) {
  return node_fits_range(pg, page_size, p, key, len, 0, node_count(pg) - 1);
}

void node_init_leaf(unsigned char* pg, uint16_t page_size, uint32_t left, uint32_t right) {
  set_leftmost(pg, kLeafMark);
  set_left(pg, left);
  set_right(pg, right);
  set_count(pg, 0);
  set_key_start(pg, page_size);
}

void node_init_branch(unsigned char* pg, uint16_t page_size, uint32_t leftmost, uint32_t left,
                      uint32_t right) {
  set_leftmost(pg, leftmost);
  set_left(pg, left);
  set_right(pg, right);
  set_count(pg, -1);
  set_key_start(pg, page_size);
}

namespace {

void write_entry(unsigned char* pg, int i, uint16_t offset, uint16_t len, int32_t record,
                 uint32_t child) {
  unsigned char* e = entry_at(pg, i);
  put16(e + kEntryKeyOffsetAt, offset);
  put16(e + kEntryKeyLengthAt, len);
  put32(e + kEntryRecordAt, uint32_t(record));
  if (!node_is_leaf(pg)) put32(e + kEntryChildAt, child);
}

}  // namespace

void node_insert(unsigned char* pg, uint16_t page_size, int p, const unsigned char* key,
                 uint16_t len, int32_t record, uint32_t child) {
  int n = node_count(pg);
  if (n < 0) n = 0;
  int e = node_entry_size(pg);
  uint16_t offset;
  if (p < n && entry_key_equals(pg, p, key, len)) {
    offset = entry_key_offset(pg, p);
  } else if (p > 0 && entry_key_equals(pg, p - 1, key, len)) {
    offset = entry_key_offset(pg, p - 1);
  } else {
    uint16_t below = p < n ? entry_key_offset(pg, p) : page_size;
    uint16_t ks = node_key_start(pg);
    if (p > 0 && p < n && entries_share(pg, p - 1, p)) {
      // The new key splits a run: entries p .. keep the stored bytes, and
      // the entries of the run before p get a copy of them below the new
      // key, so that every run stays one contiguous, equal-bytes group.
      uint16_t run = entry_key_length(pg, p);
      uint16_t grow = uint16_t(len + run);
      std::memmove(pg + ks - grow, pg + ks, below - ks);
      for (int i = 0; i < p; ++i) {
        bool in_run = entry_key_offset(pg, i) == below;
        set_entry_key_offset(pg, i,
                             uint16_t(in_run ? below - grow : entry_key_offset(pg, i) - grow));
      }
      std::memcpy(pg + below - grow, pg + below, run);
      set_key_start(pg, uint16_t(ks - grow));
      offset = uint16_t(below - len);
      if (len > 0) std::memcpy(pg + offset, key, len);
      unsigned char* slot = pg + kNodeHeaderSize + p * e;
      std::memmove(slot + e, slot, size_t(n - p) * e);
      set_count(pg, n + 1);
      write_entry(pg, p, offset, len, record, child);
      return;
    }
    // Keys of entries 0 .. p - 1 lie in ks .. below - 1; they move down.
    std::memmove(pg + ks - len, pg + ks, below - ks);
    for (int i = 0; i < p; ++i)
      set_entry_key_offset(pg, i, uint16_t(entry_key_offset(pg, i) - len));
    set_key_start(pg, uint16_t(ks - len));
    offset = uint16_t(below - len);
    if (len > 0) std::memcpy(pg + offset, key, len);
  }
  unsigned char* slot = pg + kNodeHeaderSize + p * e;
  std::memmove(slot + e, slot, size_t(n - p) * e);
  set_count(pg, n + 1);
  write_entry(pg, p, offset, len, record, child);
}

void node_insert_leftmost(unsigned char* pg, uint16_t page_size, uint32_t child,
                          const unsigned char* sep_key, uint16_t sep_len, int32_t sep_record) {
  if (node_count(pg) < 0) {
    set_leftmost(pg, child);
    set_count(pg, 0);
    return;
  }
  uint32_t old = node_leftmost(pg);
  node_insert(pg, page_size, 0, sep_key, sep_len, sep_record, old);
  set_leftmost(pg, child);
}

void node_remove(unsigned char* pg, uint16_t page_size, int p) {
  (void)page_size;
  if (p < 0) {
    if (node_count(pg) == 0) {
      set_count(pg, -1);
      return;
    }
    if (node_count(pg) < 0) return;
    set_leftmost(pg, entry_child(pg, 0));
    p = 0;
  }
  int n = node_count(pg);
  if (n < 1 || p >= n) return;
  int e = node_entry_size(pg);
  uint16_t offset = entry_key_offset(pg, p);
  uint16_t len = entry_key_length(pg, p);
  bool shared =
      (p > 0 && entries_share(pg, p - 1, p)) || (p + 1 < n && entries_share(pg, p, p + 1));
  unsigned char* slot = pg + kNodeHeaderSize + p * e;
  std::memmove(slot, slot + e, size_t(n - 1 - p) * e);
  std::memset(pg + kNodeHeaderSize + (n - 1) * e, 0, e);
  set_count(pg, n - 1);
  if (shared || len == 0) return;
  uint16_t ks = node_key_start(pg);
  std::memmove(pg + ks + len, pg + ks, offset - ks);
  std::memset(pg + ks, 0, len);
  set_key_start(pg, uint16_t(ks + len));
  for (int i = 0; i < p; ++i) set_entry_key_offset(pg, i, uint16_t(entry_key_offset(pg, i) + len));
}

namespace {

// Packs the key bytes of entries 0 .. n - 1 (already in entry order in
// the key area) so that the last key ends at page_size, zeroing what the
// keys give up.
void repack_keys(unsigned char* pg, uint16_t page_size, int n) {
  uint16_t ks = node_key_start(pg);
  if (n == 0) {
    std::memset(pg + ks, 0, page_size - ks);
    set_key_start(pg, page_size);
    return;
  }
  uint16_t end = uint16_t(entry_key_offset(pg, n - 1) + entry_key_length(pg, n - 1));
  uint16_t shift = uint16_t(page_size - end);
  uint16_t first = entry_key_offset(pg, 0);
  if (shift == 0 && first == ks) return;
  std::memmove(pg + first + shift, pg + first, end - first);
  std::memset(pg + ks, 0, first + shift - ks);
  for (int i = 0; i < n; ++i)
    set_entry_key_offset(pg, i, uint16_t(entry_key_offset(pg, i) + shift));
  set_key_start(pg, uint16_t(first + shift));
}

}  // namespace

void node_move_tail(unsigned char* from, unsigned char* to, uint16_t page_size, int k) {
  int n = node_count(from);
  int e = node_entry_size(from);
  bool leaf = node_is_leaf(from);
  int first = k;
  if (!leaf) {
    set_leftmost(to, entry_child(from, k));
    set_count(to, 0);
    first = k + 1;
  }
  // Copy the keys of entries first .. n - 1 to the end of `to`.
  int m = n - first;
  if (m > 0) {
    uint16_t lo = entry_key_offset(from, first);
    uint16_t hi = uint16_t(entry_key_offset(from, n - 1) + entry_key_length(from, n - 1));
    uint16_t dest = uint16_t(page_size - (hi - lo));
    std::memcpy(to + dest, from + lo, hi - lo);
    set_key_start(to, dest);
    std::memcpy(to + kNodeHeaderSize, from + kNodeHeaderSize + first * e, size_t(m) * e);
    for (int i = 0; i < m; ++i)
      set_entry_key_offset(to, i, uint16_t(entry_key_offset(to, i) - lo + dest));
    set_count(to, m);
  } else {
    set_key_start(to, page_size);
    set_count(to, 0);
  }
  // `from` keeps entries 0 .. k - 1: zero the slots it gives up, then the
  // key bytes above its last kept key, and pack what is left.
  std::memset(from + kNodeHeaderSize + k * e, 0, size_t(n - k) * e);
  set_count(from, k);
  if (k == 0) {
    std::memset(from + node_key_start(from), 0, page_size - node_key_start(from));
    set_key_start(from, page_size);
    return;
  }
  uint16_t end = uint16_t(entry_key_offset(from, k - 1) + entry_key_length(from, k - 1));
  std::memset(from + end, 0, page_size - end);
  repack_keys(from, page_size, k);
}

void node_append_all(unsigned char* to, const unsigned char* from, uint16_t page_size) {
  int n = node_count(from);
  for (int i = 0; i < n; ++i) {
    int at = node_count(to) < 0 ? 0 : node_count(to);
    node_insert(to, page_size, at, entry_key(from, i), entry_key_length(from, i),
                entry_record(from, i), node_is_leaf(from) ? 0 : entry_child(from, i));
    // node_insert shares only with the new neighbour; entries of a run in
    // `from` are equal bytes, so sharing is kept.
  }
}

bool node_layout_ok(const unsigned char* pg, uint16_t page_size, uint32_t last_page) {
  uint32_t lm = node_leftmost(pg);
  if (lm == kFreePageMark) return node_left(pg) <= last_page;
  if (lm != kLeafMark && lm > last_page) return false;
  if (node_left(pg) > last_page || node_right(pg) > last_page) return false;
  bool leaf = lm == kLeafMark;
  int e = leaf ? kLeafEntrySize : kBranchEntrySize;
  int n = node_count(pg);
  int ks = node_key_start(pg);
  if (ks > page_size) return false;
  if (n < 0) return !leaf && n == -1 && ks == page_size;
  if (kNodeHeaderSize + n * e > ks) return false;
  if (n == 0) return ks == page_size;
  // Each key either shares the offset and length of the key before it or
  // starts where that one ends (an empty key and the next also start at one
  // offset), so offsets and key ends never decrease along the array: with
  // entry 0 at key_start and the last key ending at P, every key lies
  // within key_start .. P without checking each one on its own.
  if (!leaf)
    for (int i = 0; i < n; ++i) {
      uint32_t c = get32(pg + kNodeHeaderSize + kBranchEntrySize * i + kEntryChildAt);
      if (c == 0 || c > last_page) return false;
    }
  const unsigned char* en = pg + kNodeHeaderSize;
  int off = get16(en + kEntryKeyOffsetAt), len = get16(en + kEntryKeyLengthAt);
  if (off != ks) return false;
  for (int i = 1; i < n; ++i) {
    en += e;
    int next = get16(en + kEntryKeyOffsetAt), next_len = get16(en + kEntryKeyLengthAt);
    if ((next != off || next_len != len) && next != off + len) return false;
    off = next;
    len = next_len;
  }
  return off + len == page_size;
}
