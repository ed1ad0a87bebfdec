/*
 * Copies one record into two heap blocks, the bytes and an array of pointers into them, which are
 * allocated and freed together. Lookups go through the pointers, while the choice of what to store
 * works on plain strings.
 */
#include "app/stored_record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/table/table.h"

bool app_read_record(Table* table, TableIndex* index, StoredRecord* record) {
  *record = StoredRecord{0, nullptr, nullptr};
  const char* const* names = tbl_field_names(table);
  if (names == nullptr) return false;
  int count = 0;
  while (names[count] != nullptr) ++count;
  uint16_t size = 0;
  if (tbl_record_size(table, index, &size) != 1) return false;
  size_t buffer_size = size_t(size) + 1;
  char* payload = static_cast<char*>(std::calloc(buffer_size, 1));
  char** values = static_cast<char**>(std::calloc(size_t(count) + 1, sizeof(char*)));
  // Either allocation may fail alone; free accepts null, so one path releases both.
  if (payload == nullptr || values == nullptr ||
      tbl_read(table, index, values, payload, int(buffer_size)) != 1) {
    std::free(payload);
    std::free(values);
    return false;
  }
  *record = StoredRecord{count, payload, values};
  return true;
}

void app_free_record(StoredRecord* record) {
  std::free(record->payload);
  std::free(record->values);
  *record = StoredRecord{0, nullptr, nullptr};
}

const char* app_record_value(const StoredRecord* record, int i) {
  if (record->values == nullptr || i < 0 || i >= record->field_count) return "";
  const char* value = record->values[i];
  return value != nullptr ? value : "";
}

const char* app_value_to_store(const char* buffer, size_t field_length, const char* stored) {
  if (stored == nullptr) return buffer;
  // With field_length 3 and stored "ABCDE", buffer "ABC" gives "ABCDE", while "ABX" or "AB" gives
  // the buffer. The length test comes first so that memcmp stays inside both strings.
  if (std::strlen(stored) > field_length && std::strlen(buffer) == field_length &&
      std::memcmp(buffer, stored, field_length) == 0)
    return stored;
  return buffer;
}
