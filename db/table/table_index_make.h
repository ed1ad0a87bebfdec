// Making and releasing TableIndex records.
#pragma once

#include <cstdint>

struct Table;
struct TableIndex;

// Makes the index record for name with index_id and its key field names
// (count of them, compared without letter case against the table's
// fields). Id 0 is the physical order: no engine handle, all fields as key
// fields. Otherwise the index gets its own engine handle on the table's
// .IDX file. Not yet linked into the table. Null with tbl_error
// kTblNoMemory, kTblEngine or kTblNoIdx (a key field not in the table).
TableIndex* make_index(Table* table, const char* name, int16_t index_id,
                       const char* const* key_field_names, int count);

// Closes the index's handle and frees it. kTblDone, or kTblFailed when the
// close failed (the index is freed all the same).
int release_index(TableIndex* index);
