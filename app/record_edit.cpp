/*
 * Carries a record from a table into form buffers and back, matching fields by name without regard
 * to case. record_edit_run opens the table and index, and its callback reads with
 * record_read_current, which owns the copy until record_release. edit_load fills the buffers;
 * edit_update and edit_add both go through edit_build, which picks a value for each table field.
 * The arrays it builds only borrow their text, so the buffers and the original record must outlive
 * the write.
 */
#include "app/record_edit.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "db/table/table.h"

int record_read_current(Table* table, TableIndex* index, RecordCopy* record) {
  // Released up front, so each failure below leaves the record empty. The record must therefore be
  // initialised before its first use here.
  record_release(record);
  const char* const* names = tbl_field_names(table);
  if (names == nullptr) return kTblFailed;
  int count = edit_count_names(names);
  uint16_t size = 0;
  if (tbl_record_size(table, index, &size) != kTblDone) return kTblFailed;
  // Widened to int before adding 1: a size of 65535 gives 65536 instead of wrapping to 0.
  int buffer_size = static_cast<int>(size) + 1;
  char* bytes = static_cast<char*>(std::calloc(static_cast<size_t>(buffer_size), 1));
  // Room for one pointer per field, the terminator, and one spare for a
  // table layer that writes its terminator one place late.
  char** values = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 2, sizeof(char*)));
  // Either allocation may have failed; free accepts null, so one branch cleans up every case.
  if (bytes == nullptr || values == nullptr ||
      tbl_read(table, index, values, bytes, buffer_size) != kTblDone) {
    std::free(bytes);
    std::free(values);
    return kTblFailed;
  }
  // Ends the list at the field count, whatever tbl_read left in that slot.
  values[count] = nullptr;
  record->bytes = bytes;
  record->values = values;
  record->field_names = names;
  record->field_count = count;
  return kTblDone;
}

// Pointers obtained from record_value die here. Resetting the members to null makes a second
// release harmless.
void record_release(RecordCopy* record) {
  std::free(record->bytes);
  std::free(record->values);
  *record = RecordCopy{};
}

const char* record_value(const RecordCopy* record, const char* name) {
  return edit_value_of(record->field_names, record->values, name);
}

void edit_set_text(char* buffer, int buffer_size, int length, const char* value) {
  if (buffer == nullptr || buffer_size <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(buffer_size));
  if (value == nullptr) return;
  // One byte is kept for the terminator: length 8 in a buffer of 9 copies up to 8 characters, and
  // the last byte stays zero from the memset.
  int limit = length < buffer_size - 1 ? length : buffer_size - 1;
  for (int i = 0; i < limit && value[i] != '\0'; ++i) buffer[i] = value[i];
}

void edit_clear(const EditField* fields, int count) {
  for (int i = 0; i < count; ++i)
    edit_set_text(fields[i].buffer, fields[i].length + 1, fields[i].length, nullptr);
}

int edit_count_names(const char* const* names) {
  int n = 0;
  if (names == nullptr) return 0;
  while (names[n] != nullptr) ++n;
  return n;
}

int edit_field_position(const char* const* table_fields, const char* name) {
  if (table_fields == nullptr || name == nullptr) return -1;
  for (int i = 0; table_fields[i] != nullptr; ++i) {
    if (strcasecmp(table_fields[i], name) == 0) return i;
  }
  return -1;
}

const char* edit_value_of(const char* const* table_fields, char* const* values, const char* name) {
  int position = edit_field_position(table_fields, name);
  if (position < 0 || values == nullptr) return nullptr;
  return values[position];
}

void edit_load(const EditField* fields, int count, const char* const* table_fields,
               char* const* values) {
  for (int i = 0; i < count; ++i) {
    const char* value = edit_value_of(table_fields, values, fields[i].field_name);
    edit_set_text(fields[i].buffer, fields[i].length + 1, fields[i].length, value);
  }
}

namespace {

// True when the stored value is longer than the field and the buffer still
// holds its first `length` characters and nothing else.
bool shows_cut_value(const EditField& field, const char* stored) {
  // With length 5 and stored "ABCDEFG", a buffer of "ABCDE" counts as unchanged, while "ABCD" or
  // "ABCDX" counts as an edit. A stored value that fits needs no such test, since the buffer shows
  // it whole.
  if (stored == nullptr) return false;
  size_t length = static_cast<size_t>(field.length);
  if (std::strlen(stored) <= length) return false;
  return std::strlen(field.buffer) == length && std::strncmp(field.buffer, stored, length) == 0;
}

// The values to store for the table's fields, in a new[] array the caller
// deletes, or null when memory runs out.
const char** build_values(const char* const* table_fields, const EditField* fields, int count,
                          char* const* original) {
  // The extra slot is for the null pointer edit_build puts after the last value.
  const char** values = new (std::nothrow) const char*[edit_count_names(table_fields) + 1];
  if (values != nullptr) edit_build(fields, count, table_fields, original, values);
  return values;
}

}  // namespace

void edit_build(const EditField* fields, int count, const char* const* table_fields,
                char* const* original, const char** out) {
  int field_count = edit_count_names(table_fields);
  for (int i = 0; i < field_count; ++i) {
    const char* stored = original != nullptr ? original[i] : nullptr;
    const EditField* editor = nullptr;
    for (int f = 0; f < count; ++f) {
      if (strcasecmp(fields[f].field_name, table_fields[i]) == 0) {
        // The first form field with a matching name wins; a later duplicate is ignored.
        editor = &fields[f];
        break;
      }
    }
    // The order of the cases matters: a field absent from the form must be settled before
    // shows_cut_value dereferences editor.
    if (editor == nullptr) {
      out[i] = stored != nullptr ? stored : "";
    } else if (shows_cut_value(*editor, stored)) {
      out[i] = stored;
    } else {
      out[i] = editor->buffer;
    }
  }
  out[field_count] = nullptr;
}

int edit_update(Table* table, TableIndex* index, const EditField* fields, int count,
                const RecordCopy* original) {
  // The order of the values comes from original->field_names, so original has to be a record read
  // from this same open table.
  const char** values = build_values(original->field_names, fields, count, original->values);
  if (values == nullptr) return kTblFailed;
  int result = tbl_update(table, index, values);
  delete[] values;
  return result;
}

int edit_add(Table* table, const EditField* fields, int count) {
  const char* const* names = tbl_field_names(table);
  if (names == nullptr) return kTblFailed;
  // Without an original, table fields the form does not name are stored as empty text.
  const char** values = build_values(names, fields, count, nullptr);
  if (values == nullptr) return kTblFailed;
  int result = tbl_add(table, nullptr, values);
  delete[] values;
  return result;
}

void record_edit_run(RecordEdit* edit, const char* table_name, const char* index_name,
                     int no_index_message, RecordEditRun run, void* context) {
  edit->table = tbl_open(table_name);
  if (edit->table == nullptr) {
    app_show_error(app_table_failure_message(table_name, kMsgOpenFailure));
    return;
  }
  edit->index = tbl_index(edit->table, index_name);
  // A missing index does not return early, because the table is already open and must still reach
  // the close below.
  if (edit->index == nullptr) {
    app_show_error(no_index_message);
  } else {
    run(edit, context);
  }
  // Released while the table is still open, since the record's field_names belong to the table.
  record_release(&edit->record);
  int closed = tbl_close(edit->table);
  edit->table = nullptr;
  edit->index = nullptr;
  // Looked up only after run has returned, so a message the callback changed, or set to 0, takes
  // effect.
  if (closed != kTblDone && edit->close_failure_message != 0)
    app_show_error(edit->close_failure_message);
}
