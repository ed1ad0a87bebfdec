#include "app/record_edit.h"

#include <strings.h>

#include <cstring>

void edit_set_text(char* buffer, int buffer_size, int length, const char* value) {
  if (buffer == nullptr || buffer_size <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(buffer_size));
  if (value == nullptr) return;
  int limit = length < buffer_size - 1 ? length : buffer_size - 1;
  for (int i = 0; i < limit && value[i] != '\0'; ++i) buffer[i] = value[i];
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
  if (stored == nullptr) return false;
  size_t length = static_cast<size_t>(field.length);
  if (std::strlen(stored) <= length) return false;
  return std::strlen(field.buffer) == length && std::strncmp(field.buffer, stored, length) == 0;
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
        editor = &fields[f];
        break;
      }
    }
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
