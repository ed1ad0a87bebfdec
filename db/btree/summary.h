// The page summary of an open index file: for every page this process has
// seen (read from the file, or changed and put back), what the merge and
// shift rules ask of it without its bytes: its kind, the bytes its entries
// use, its entry count, the key lengths of its first and last entry and its
// right link. Twelve bytes a page, in chunks of 256 pages indexed by page number.
//
// It is kept exact by the pool's page note, which sees the bytes of every
// page read into the pool and of every page put back changed; it starts
// empty when the file is opened and is emptied whenever the file may have
// changed under it (a rollback writes originals back and the pool gives up
// the file's buffers). A page the summary does not know is simply read.
//
// Merges and shifts consult it only to skip the reading of a neighbour
// leaf whose use cannot change the outcome; every page that does change is
// read and changed as before, so the files stay byte for byte the same.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedIndexFile;

enum PageKind { kKindUnknown, kKindFree, kKindLeaf, kKindBranch };

struct PageFacts {
  PageKind kind;
  int entry_bytes;            // node_used of all entries (entries and stored keys, no header)
  int count;                  // node_count (-1 for a branch without separators)
  uint16_t first_key_length;  // of entry 0 (0 without entries)
  uint16_t last_key_length;   // of the last entry (0 without entries)
  uint32_t right;             // right sibling link
};

// Makes the file's summary and installs the page note on its pool file (a
// file whose summary cannot be allocated works without one: every lookup
// then answers unknown).
void summary_attach(SharedIndexFile* sf);
// Frees the file's summary (before the file is detached).
void summary_detach(SharedIndexFile* sf);
// Forgets every page of the file: the file may have changed under it.
void summary_forget(SharedIndexFile* sf);

// The facts of `page` as they stand; false (kind unknown) when the summary
// does not know the page.
bool summary_facts(const SharedIndexFile* sf, uint32_t page, PageFacts* out);

// Whether merges and shifts consult the summaries (on unless switched off;
// off reads every neighbour, for comparing the two).
void summary_set_use(bool use);

// Bytes allocated for the summaries of all open files now, and the most
// they have held at once since the last reset.
size_t summary_memory();
size_t summary_peak_memory();
void summary_reset_peak();

// Neighbour decisions of the merge and shift rules since the last reset:
// made from the summary without a read, or left to a read.
struct SummaryCounts {
  uint64_t merge_skipped, merge_read;
  uint64_t shift_skipped, shift_read;
};
extern SummaryCounts summary_counts;
