// The four tables of the door game: their names, field lists (in stored
// order), named indexes with key fields, and the default configuration
// record.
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
