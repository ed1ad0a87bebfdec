// Reading the record an index rests on, whole, with a values array sized
// from the open table's own field count.
//
// The record's length word is 16 bits, so one record never needs more than
// 65,536 bytes; reading the whole record (rather than into a fixed buffer)
// means that no screen ever shows, or saves back, a record cut short.
#pragma once

struct Table;
struct TableIndex;

// One record as read: its bytes and one value pointer per table field (null
// for a value the record does not hold), then a null pointer.
struct RecordCopy {
  char* bytes = nullptr;
  char** values = nullptr;
  const char* const* field_names = nullptr;  // the table's, valid while it is open
  int field_count = 0;
};

// Reads the current record of `index`. Returns 1 on success; -1 when the
// index is not positioned on a record, the record cannot be read or memory
// runs out (then `record` is left empty). A record held before is released
// first.
int record_read_current(Table* table, TableIndex* index, RecordCopy* record);

// Frees what record_read_current allocated and empties the record.
void record_release(RecordCopy* record);

// The value of field `name` of the record, or null.
const char* record_value(const RecordCopy* record, const char* name);
