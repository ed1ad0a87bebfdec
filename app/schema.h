// The four tables the editor shares with the door game: their names, field
// lists (in stored order), named indexes with key fields, the default
// configuration record, and the stored form of question numbers.
#pragma once

#include <cstdint>

// One named index: its name and its key fields, ended by a null pointer.
struct IndexSchema {
  const char* name;
  const char* const* key_fields;
};

// One table: its name, its fields ended by a null pointer, and its indexes
// ended by an entry with a null name.
struct TableSchema {
  const char* name;
  const char* const* fields;
  int field_count;
  const IndexSchema* indexes;
};

extern const TableSchema userfile_schema;
extern const TableSchema config_schema;
extern const TableSchema question_schema;
extern const TableSchema advanced_schema;

// The default configuration record, in field order, ended by a null pointer.
extern const char* const config_defaults[];

// Question n is stored as the decimal text of question_number_base + n.
constexpr int32_t question_number_base = 10000000;
// Numbers from this one on no longer have eight digits in their stored
// form, so their text order would stop being their numeric order.
constexpr int32_t question_number_limit = 90000000;

// Decimal text to a number as the editor reads its buffers: leading blanks
// and one sign allowed, digits up to the first other character, empty text
// giving 0. Saturates instead of overflowing.
int32_t app_text_to_number(const char* text);

// Writes the decimal text of value into buffer (at least 12 bytes: the
// longest 32-bit value and its NUL). The whole buffer of buffer_size bytes
// is cleared first.
void app_number_to_text(int32_t value, char* buffer, int buffer_size);
