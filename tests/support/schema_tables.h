// The fields and indexes of one of the editor's table schemas, in the
// form the data directory helpers (make_table) take them.
#pragma once

#include <string>
#include <vector>

#include "door/schema.h"
#include "tests/support/data_dir.h"

// The schema's field names, in order.
inline std::vector<std::string> schema_fields(const TableSchema& schema) {
  std::vector<std::string> fields;
  for (int i = 0; schema.fields[i] != nullptr; ++i) fields.push_back(schema.fields[i]);
  return fields;
}

// The schema's indexes with their key fields.
inline std::vector<IndexSpec> schema_indexes(const TableSchema& schema) {
  std::vector<IndexSpec> indexes;
  for (const IndexSchema* index = schema.indexes; index->name != nullptr; ++index) {
    IndexSpec definition{index->name, {}};
    for (int i = 0; index->key_fields[i] != nullptr; ++i)
      definition.key_fields.push_back(index->key_fields[i]);
    indexes.push_back(definition);
  }
  return indexes;
}
