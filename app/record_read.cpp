/*
 * Copies the record an index rests on into two heap blocks, one for its bytes and one for the
 * value pointers, and finds values in it by field name. The blocks belong to the RecordCopy from a
 * successful read until record_release, which the next read calls itself.
 */
#include "app/record_read.h"

#include <cstdint>
#include <cstdlib>

#include "app/record_edit.h"
#include "db/table/table.h"

int record_read_current(Table* table, TableIndex* index, RecordCopy* record) {
  record_release(record);
  const char* const* names = tbl_field_names(table);
  if (names == nullptr) return -1;
  int count = edit_count_names(names);
  uint16_t size = 0;
  if (tbl_record_size(table, index, &size) != 1) return -1;
  int buffer_size = static_cast<int>(size) + 1;
  char* bytes = static_cast<char*>(std::calloc(static_cast<size_t>(buffer_size), 1));
  // Room for one pointer per field, the terminator, and one spare for a
  // table layer that writes its terminator one place late.
  char** values = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 2, sizeof(char*)));
  if (bytes == nullptr || values == nullptr) {
    std::free(bytes);
    std::free(values);
    return -1;
  }
  // The blocks are still local here, so a failed read must free them; the record was already
  // emptied at the top.
  if (tbl_read(table, index, values, bytes, buffer_size) != 1) {
    std::free(bytes);
    std::free(values);
    return -1;
  }
  values[count] = nullptr;
  record->bytes = bytes;
  record->values = values;
  record->field_names = names;
  record->field_count = count;
  return 1;
}

void record_release(RecordCopy* record) {
  std::free(record->bytes);
  std::free(record->values);
  *record = RecordCopy{};
}

const char* record_value(const RecordCopy* record, const char* name) {
  return edit_value_of(record->field_names, record->values, name);
}
