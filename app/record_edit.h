// Moving one record between a table and the edit buffers of a form, for
// every screen that edits a record (the configuration, the questions and
// the players), with fields matched by name against the open table's own
// header.
//
// A record read from a data file may not look like the editor's schema:
// the door game or another tool may have stored a value longer than its
// form field, the .DB header may name its fields in another order or name
// fields the editor does not know, and a record may carry fewer values than
// the header names. The rules:
//  - a record is read whole, into a buffer of its own size (its length
//    word is 16 bits, so never more than 65,536 bytes), with one value
//    pointer per field of the open table;
//  - a missing value (null) is shown as an empty text;
//  - a value is shown cut to its field's length, the whole buffer cleared
//    first so that no byte of an earlier, longer text is left behind it;
//  - on saving, a field whose text still equals exactly the cut value it
//    was shown with (the operator did not change it) keeps its full stored
//    value;
//  - a field of the table that no form field names keeps its stored value
//    (or becomes empty for a new record).
#pragma once

#include "app/messages.h"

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

// Reads the current record of `index`. kTblDone; kTblFailed when the
// index is not positioned on a record, the record cannot be read or memory
// runs out (then `record` is left empty). A record held before is released
// first.
int record_read_current(Table* table, TableIndex* index, RecordCopy* record);

// Frees what record_read_current allocated and empties the record.
void record_release(RecordCopy* record);

// The value of field `name` of the record, or null.
const char* record_value(const RecordCopy* record, const char* name);

// One edit buffer of a form, named by the table field it holds. `buffer`
// has at least length + 1 bytes.
struct EditField {
  const char* field_name;
  char* buffer;
  int length;
};

// Clears all `buffer_size` bytes of buffer, then copies at most `length`
// characters of value into it (null counts as empty).
void edit_set_text(char* buffer, int buffer_size, int length, const char* value);

// Empties the buffers of the `count` edit fields, every byte of each.
void edit_clear(const EditField* fields, int count);

// Number of names in a null-terminated array (0 for null).
int edit_count_names(const char* const* names);

// Position of `name` in the null-terminated table_fields (letter case
// ignored), or -1.
int edit_field_position(const char* const* table_fields, const char* name);

// The value of the field `name` in a values array laid out as table_fields
// (one entry per table field, null for a value the record does not hold),
// or null when the table has no such field or the record no such value.
const char* edit_value_of(const char* const* table_fields, char* const* values, const char* name);

// Fills each of the `count` edit buffers from the record's values (laid out
// as table_fields): cleared, then the value cut to the field's length; a
// field the table lacks or the record does not hold becomes empty.
void edit_load(const EditField* fields, int count, const char* const* table_fields,
               char* const* values);

// Fills `out` (room for field_count(table_fields) + 1 pointers) with the
// values to store, in table field order, ended by a null pointer. Each
// table field takes the buffer of the edit field that names it, except
// that a stored value in `original` longer than that field is kept while
// the buffer still holds exactly its cut form. Table fields no edit field
// names take their value from `original`, or "" when original is null (a
// new record) or holds no value for them. The pointers point into the
// buffers and into original's storage.
void edit_build(const EditField* fields, int count, const char* const* table_fields,
                char* const* original, const char** out);

// Writes the form back over the record the index rests on: the values of
// edit_build over `original` (the record as read) given to tbl_update.
// Returns tbl_update's result, or kTblFailed when memory runs out.
int edit_update(Table* table, TableIndex* index, const EditField* fields, int count,
                const RecordCopy* original);

// Adds the form as a new record (edit_build without an original) with
// tbl_add and no index. Returns tbl_add's result, or kTblFailed when the
// table's fields cannot be had or memory runs out.
int edit_add(Table* table, const EditField* fields, int count);

// The skeleton every screen that edits or shows the records of one table
// shares: the table open along one of its indexes and the record read
// last. A screen's own state derives from it.
struct RecordEdit {
  Table* table = nullptr;
  TableIndex* index = nullptr;
  RecordCopy record;
  // Shown when closing the table fails; 0 for none. A screen may change it
  // while it runs (say, once it has saved).
  int close_failure_message = kMsgUpdateError;
};

using RecordEditRun = void (*)(RecordEdit* edit, void* context);

// Opens table_name, looks up its index index_name into edit and calls
// run(edit, context); then releases edit's record and closes the table,
// showing edit->close_failure_message when the close fails. When the table
// cannot be opened, shows app_table_failure_message(table_name,
// kMsgOpenFailure) and runs nothing; when the index is missing, shows
// no_index_message, runs nothing and closes the table as above.
void record_edit_run(RecordEdit* edit, const char* table_name, const char* index_name,
                     int no_index_message, RecordEditRun run, void* context);
