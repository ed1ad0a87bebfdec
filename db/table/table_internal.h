// Internal records and helpers of the table layer, shared by its source
// files. Callers outside db/table use table.h only.
#pragma once

#include <cstdint>

#include "db/btree/btree.h"
#include "db/table/table.h"

// One open table. Field order matters to nobody but is kept as documented:
// the list link comes first so the intrusive list helpers work on it.
struct Table {
  Table* next;
  char* db_path;  // canonical path of NAME.DB; identifies the table
  int db_file;    // NAME.DB, open for read and write; -1 when not open
  uint16_t field_count;
  char** field_names;            // field_count + 1 pointers into names_storage
  char* names_storage;           // the header's name list as read
  int32_t first_record_offset;   // 4 + names_length
  char* idx_path;                // path of NAME.IDX; null without a usable .IDX
  IndexFile* directory_handle;   // default comparator: directory entries
  IndexFile* free_space_handle;  // byte-wise comparator: free-space map
  uint16_t index_count;
  TableIndex* indexes;  // newest first
};

// One index of an open table, "Physical Index" included.
struct TableIndex {
  TableIndex* next;
  int16_t index_id;  // 0 for "Physical Index"
  char* name;
  IndexFile* handle;  // own cursor on NAME.IDX; null for the physical order
  Table* table;
  uint16_t key_field_count;
  uint16_t* key_fields;  // field numbers in key order
  int16_t state;         // 1 positioned, -2 not positioned, -3 past the end
  int32_t position;      // physical order only: current record address
};


extern const char kPhysicalIndexName[];  // "Physical Index"

// The open-table list.
extern Table* tbl_open_tables;

// The shared key buffers: key_buffer holds every key the layer builds,
// key_buffer_2 the second key of an update; both key_buffer_size bytes.
extern unsigned char* tbl_key_buffer;
extern unsigned char* tbl_key_buffer_2;
extern int tbl_key_buffer_size;

// True when index stands for the physical order of the .DB file.
inline bool is_physical(const TableIndex* index) {
  return index->handle == nullptr;
}

// Handle checks: true when table is in the open-table list / index is in
// table's index list. They set tbl_error to 1 or 2 when not.
bool valid_table(Table* table);
bool valid_index(Table* table, TableIndex* index);

// Physical-order positioning of the physical index (state and position).
int physical_first(TableIndex* index);
int physical_next(TableIndex* index);

// Named-index positioning without clearing tbl_error.
int index_first(TableIndex* index);
