// The page summaries of the open index files (see summary.h). Each file's
// record sits in a short list of its own, found by its SharedIndexFile;
// the pool calls the note with the record as its context.
#include "db/btree/summary.h"

#include <cstdlib>
#include <cstring>

#include "db/btree/page.h"
#include "db/btree/tree.h"

SummaryCounts summary_counts = {};

namespace {

// One page: used == 0 means not known (every node page uses at least its
// header). The kind and the count share one field: a leaf's count as it
// is (0 and up), a branch's as -2 - count (-1 and down), a free page
// kFreeMark.
struct Slot {
  uint32_t right;
  uint16_t used;  // entry bytes + 1, so that 0 stays free for "not known"
  int16_t count_kind;
  uint16_t first_length;
  uint16_t last_length;
};
static_assert(sizeof(Slot) == 12);

constexpr int16_t kFreeMark = INT16_MIN;

// Slots come in chunks of kChunkSlots pages, allocated as pages in their
// range are first seen; a directory of chunk pointers grows with the
// highest page seen. No single allocation is large, and a file whose pages
// are seen only in part costs only the chunks of those parts.
constexpr uint32_t kChunkSlots = 256;

struct Summary {
  Summary* next;
  SharedIndexFile* sf;
  Slot** chunks;
  uint32_t chunk_count;  // entries of the directory
};

Summary* summaries = nullptr;
bool use_summaries = true;
size_t memory_now = 0;
size_t memory_peak = 0;

Summary* find(const SharedIndexFile* sf) {
  for (Summary* s = summaries; s; s = s->next)
    if (s->sf == sf) return s;
  return nullptr;
}

void count_memory(long long bytes) {
  memory_now = size_t((long long)memory_now + bytes);
  if (memory_now > memory_peak) memory_peak = memory_now;
}

void release_slots(Summary* s) {
  for (uint32_t i = 0; i < s->chunk_count; ++i) {
    if (s->chunks[i]) count_memory(-(long long)(kChunkSlots * sizeof(Slot)));
    std::free(s->chunks[i]);
  }
  count_memory(-(long long)(s->chunk_count * sizeof(Slot*)));
  std::free(s->chunks);
  s->chunks = nullptr;
  s->chunk_count = 0;
}

const Slot* slot_of(const Summary* s, uint32_t page) {
  uint32_t c = page / kChunkSlots;
  if (c >= s->chunk_count || !s->chunks[c]) return nullptr;
  return &s->chunks[c][page % kChunkSlots];
}

// The slot of `page`, made when needed; null when the memory cannot be had
// (the summary is then given up: knowing nothing is always right).
Slot* make_slot(Summary* s, uint32_t page) {
  uint32_t c = page / kChunkSlots;
  if (c >= s->chunk_count) {
    uint64_t want = uint64_t(s->chunk_count) + s->chunk_count / 2;
    if (want < uint64_t(c) + 1) want = uint64_t(c) + 1;
    if (want < 16) want = 16;
    auto* grown = static_cast<Slot**>(std::realloc(s->chunks, size_t(want) * sizeof(Slot*)));
    if (!grown) {
      release_slots(s);
      return nullptr;
    }
    std::memset(grown + s->chunk_count, 0, size_t(want - s->chunk_count) * sizeof(Slot*));
    count_memory((long long)(want - s->chunk_count) * (long long)sizeof(Slot*));
    s->chunks = grown;
    s->chunk_count = uint32_t(want);
  }
  if (!s->chunks[c]) {
    s->chunks[c] = static_cast<Slot*>(std::calloc(kChunkSlots, sizeof(Slot)));
    if (!s->chunks[c]) {
      release_slots(s);
      return nullptr;
    }
    count_memory((long long)(kChunkSlots * sizeof(Slot)));
  }
  return &s->chunks[c][page % kChunkSlots];
}

// The pool's page note: records the page's facts, gives its class.
int note(void* context, uint32_t page, const unsigned char* pg, uint16_t size) {
  auto* s = static_cast<Summary*>(context);
  bool branch = !node_is_free(pg) && !node_is_leaf(pg);
  Slot* made = make_slot(s, page);
  if (!made) return branch ? kPageBranch : kPageLeaf;
  Slot& slot = *made;
  slot.right = node_right(pg);
  if (node_is_free(pg)) {
    slot.used = 1;
    slot.count_kind = kFreeMark;
    slot.first_length = slot.last_length = 0;
    return kPageLeaf;
  }
  int n = node_count(pg);
  int bytes = node_used(pg, 0, n - 1);
  // Bytes beyond what a page can hold do not come from a page that passed
  // the layout check; such a page stays unknown.
  bool fits = bytes >= 0 && bytes + kNodeHeaderSize <= size && n >= (branch ? -1 : 0) &&
              n <= size / kLeafEntrySize;
  if (!fits) {
    slot.used = 0;
    return branch ? kPageBranch : kPageLeaf;
  }
  slot.used = uint16_t(bytes + 1);
  slot.count_kind = int16_t(branch ? -2 - n : n);
  slot.first_length = n > 0 ? entry_key_length(pg, 0) : 0;
  slot.last_length = n > 0 ? entry_key_length(pg, n - 1) : 0;
  return branch ? kPageBranch : kPageLeaf;
}

}  // namespace

void summary_attach(SharedIndexFile* sf) {
  if (find(sf)) return;
  auto* s = static_cast<Summary*>(std::calloc(1, sizeof(Summary)));
  if (!s) return;
  s->sf = sf;
  s->next = summaries;
  summaries = s;
  bt_file_set_note(sf->file, note, s);
}

void summary_detach(SharedIndexFile* sf) {
  for (Summary** link = &summaries; *link; link = &(*link)->next) {
    Summary* s = *link;
    if (s->sf != sf) continue;
    *link = s->next;
    if (sf->file) bt_file_set_note(sf->file, nullptr, nullptr);
    release_slots(s);
    std::free(s);
    return;
  }
}

void summary_forget(SharedIndexFile* sf) {
  Summary* s = find(sf);
  if (!s) return;
  for (uint32_t i = 0; i < s->chunk_count; ++i)
    if (s->chunks[i]) std::memset(s->chunks[i], 0, kChunkSlots * sizeof(Slot));
}

bool summary_facts(const SharedIndexFile* sf, uint32_t page, PageFacts* out) {
  out->kind = kKindUnknown;
  if (!use_summaries) return false;
  const Summary* s = find(sf);
  const Slot* found = s ? slot_of(s, page) : nullptr;
  if (!found || found->used == 0) return false;
  const Slot& slot = *found;
  out->right = slot.right;
  out->first_key_length = slot.first_length;
  out->last_key_length = slot.last_length;
  out->entry_bytes = slot.used - 1;
  if (slot.count_kind == kFreeMark) {
    out->kind = kKindFree;
    out->count = 0;
  } else if (slot.count_kind < 0) {
    out->kind = kKindBranch;
    out->count = -2 - slot.count_kind;
  } else {
    out->kind = kKindLeaf;
    out->count = slot.count_kind;
  }
  return true;
}

void summary_set_use(bool use) {
  use_summaries = use;
}

size_t summary_memory() {
  return memory_now;
}

size_t summary_peak_memory() {
  return memory_peak;
}

void summary_reset_peak() {
  memory_peak = memory_now;
}
