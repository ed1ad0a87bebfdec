// Reading the record an index is positioned on whole, and choosing what a
// form writes back.
//
// A record is read into a buffer of its own size, so a record longer than
// the form's fields is never cut on reading; its values array is sized
// from the open table's field count, so a .DB header that names more fields
// than the editor knows is read in full too. Missing values read as empty.
#pragma once

#include <cstddef>

struct Table;
struct TableIndex;

struct StoredRecord {
  int field_count;  // fields of the open table
  char* payload;    // the record's bytes and a NUL, owned
  char** values;    // field_count + 1 pointers into payload, owned
};

// Reads the current record of index. True with *record filled (release it
// with app_free_record); false, with *record empty, when the size or the
// record cannot be read or memory runs out.
bool app_read_record(Table* table, TableIndex* index, StoredRecord* record);

// Releases what app_read_record gave; the record becomes empty.
void app_free_record(StoredRecord* record);

// Value of field i, or "" when the record holds no value there.
const char* app_record_value(const StoredRecord* record, int i);

// What to store for one field of a form whose edit buffer shows at most
// field_length characters: the full stored value when it is longer than
// the field and the buffer still holds exactly its first field_length
// characters (the operator did not change the cut text), else the buffer.
const char* app_value_to_store(const char* buffer, size_t field_length, const char* stored);
