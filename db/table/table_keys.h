// Building the keys of an open table's indexes. The layout of every key of
// a table's .IDX file is public, in table.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/table/table.h"

struct TableIndex;

// First byte of the data keys of an index.
inline unsigned char data_key_byte(int16_t index_id) {
  return static_cast<unsigned char>(index_id & 0xFF);
}

// The smallest first byte that sorts after every key starting with byte
// under the default comparator; 0 when there is none.
unsigned char byte_after(unsigned char byte);

// Builds the data key of index from a record's values (field order) into
// buffer: the index byte, then the value of each key field and a NUL,
// stopping at the first null value. kTblDone, or kTblFailed when it
// exceeds size bytes (the key is too long).
int build_data_key(const TableIndex* index, const char* const* values, unsigned char* buffer,
                   int size, uint16_t* length);

// The same from a record's values and their lengths (lengths[f] =
// strlen(values[f]) for each value that is not null), each value copied
// once. data_key_length gives the key's length without building it (-1
// beyond 65535 bytes).
int data_key_length(const TableIndex* index, const char* const* values, const size_t* lengths);
int build_data_key_sized(const TableIndex* index, const char* const* values, const size_t* lengths,
                         unsigned char* buffer, int size, uint16_t* length);

// Builds the search key of index from key_values (key order), stopping at
// the first null value. kTblDone, or kTblFailed (too long).
int build_search_key(const TableIndex* index, const char* const* key_values, unsigned char* buffer,
                     int size, uint16_t* length);
