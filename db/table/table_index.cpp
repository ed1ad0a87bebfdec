// Indexes of a table: making them, creating new ones (directory entry, id,
// filling from the records) and positioning them.
#include <cstdlib>
#include <cstring>

#include "db/common/intrusive_list.h"
#include "db/table/db_format.h"
#include "db/table/record_file.h"
#include "db/table/table.h"
#include "db/table/table_index_make.h"
#include "db/table/table_internal.h"
#include "db/table/table_keys.h"
#include "db/table/table_path.h"

namespace {

// Highest index id plus one.
constexpr int kIndexIdLimit = 0x7FFF;

unsigned char fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

int field_number(const Table* table, const char* name) {
  for (int i = 0; i < table->field_count; ++i) {
    if (ascii_casecmp(table->field_names[i], name) == 0) return i;
  }
  return -1;
}

// The smallest id whose data keys can neither be taken for another kind of
// key (first byte 0x00, 0xFE, 0xFF) nor mix with another index's keys (same
// first byte, or the same once a-z are folded). -1 when none is left.
int free_index_id(const Table* table) {
  for (int id = 0; id < kIndexIdLimit; ++id) {
    unsigned char byte = static_cast<unsigned char>(id & 0xFF);
    if (byte == kDirectoryByte || byte == kFreeAddressByte || byte == kFreeSizeByte) continue;
    if (byte >= 'a' && byte <= 'z') continue;
    bool taken = false;
    for (const TableIndex* index = table->indexes; index && !taken; index = index->next) {
      taken = index->index_id == id || fold(data_key_byte(index->index_id)) == byte;
    }
    if (!taken) return id;
  }
  return -1;
}

// First byte of the key under the handle's cursor (0 for an empty key, which
// the engine ends with a zero byte): 1 read, or the engine's result (at the
// start, at the end, failed).
int current_first_byte(IndexFile* handle, unsigned char* byte) {
  unsigned char key[1];
  int r = bt_current_key(handle, key, 1);
  if (r != kBtOk) return r;
  *byte = key[0];
  return 1;
}

// Sets the index's state from the entry under its cursor after the engine
// answered r: kTblDone on an entry of this index, other_kind on an entry
// of another kind, the engine's start and end as kTblAtStart / kTblAtEnd.
// kTblFailed with kTblEngine on failure.
int settle(TableIndex* index, int r, int other_kind) {
  if (r == kBtAtStart || r == kBtAtEnd) {
    index->state = static_cast<int16_t>(r);
    return r;
  }
  if (r != kBtOk && r != kBtFound && r != kBtNextGreater) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  unsigned char byte = 0;
  int c = current_first_byte(index->handle, &byte);
  if (c == kBtAtStart || c == kBtAtEnd) {
    index->state = static_cast<int16_t>(c);
    return c;
  }
  if (c != kBtOk) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  index->state =
      static_cast<int16_t>(byte == data_key_byte(index->index_id) ? kTblDone : other_kind);
  return index->state;
}

// Puts an entry for every record of the table into the new index, walking
// the table's physical order with its "Physical Index", which is left past
// the end (a table whose directory lacks it is walked with a position of
// its own). kTblDone, or kTblFailed when some record could not be read or
// indexed; a
// record that cannot be indexed does not stop the walk.
int fill_index(Table* table, TableIndex* index) {
  TableIndex* physical = nullptr;
  for (TableIndex* each = table->indexes; each && !physical; each = each->next) {
    if (is_physical(each) && ascii_casecmp(each->name, kPhysicalIndexName) == 0) physical = each;
  }
  TableIndex walker = {};
  if (!physical) {
    walker.table = table;
    walker.state = kTblAtStart;
    physical = &walker;
  }
  int result = kTblDone;
  int16_t error = kTblOk;
  int r = physical_first(physical);
  while (r == kTblDone) {
    int32_t address = physical->position;
    FullRecord record;
    if (db_read_full(table->db_file, address, table->field_count, &record) != kTblDone)
      return kTblFailed;
    uint16_t length = 0;
    if (build_data_key(index, record.values, tbl_key_buffer, tbl_key_buffer_size, &length) !=
        kTblDone) {
      error = kTblKeyTooLong;
      result = kTblFailed;
    } else if (bt_insert(index->handle, tbl_key_buffer, length, address, 1) != kBtOk) {
      error = kTblEngine;
      result = kTblFailed;
    }
    db_free_full(&record);
    r = physical_next(physical);
  }
  if (r == kTblFailed) return kTblFailed;  // tbl_error kTblDbIo
  // The walk ending at the end of the file is no failure; a failed insert
  // is what the caller learns of.
  tbl_error = error;
  return result;
}

// The directory entry (its key in the key buffer), the index record and its
// entries. kTblDone, or kTblFailed with tbl_error; a failure is rolled back
// by the caller,
// the new index record with it.
int add_index(Table* table, const char* index_name, int id, const char* const* key_field_names,
              int count, uint16_t key_length) {
  if (bt_insert(table->directory_handle, tbl_key_buffer, key_length, id, 0) != kBtOk) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  TableIndex* index =
      make_index(table, index_name, static_cast<int16_t>(id), key_field_names, count);
  if (!index) return kTblFailed;
  list_push(&table->indexes, index);
  ++table->index_count;
  if (fill_index(table, index) != kTblDone) return kTblFailed;
  return index_first(index) == kTblFailed ? kTblFailed : kTblDone;
}

}  // namespace

TableIndex* make_index(Table* table, const char* name, int16_t index_id,
                       const char* const* key_field_names, int count) {
  auto* index = static_cast<TableIndex*>(std::calloc(1, sizeof(TableIndex)));
  if (!index) {
    tbl_error = kTblNoMemory;
    return nullptr;
  }
  index->index_id = index_id;
  index->table = table;
  index->state = kTblAtStart;
  size_t name_length = std::strlen(name) + 1;
  index->name = static_cast<char*>(std::malloc(name_length));
  int fields = index_id == 0 ? table->field_count : count;
  index->key_fields =
      static_cast<uint16_t*>(std::malloc((static_cast<size_t>(fields) + 1) * sizeof(uint16_t)));
  if (!index->name || !index->key_fields) {
    tbl_error = kTblNoMemory;
    release_index(index);
    return nullptr;
  }
  std::memcpy(index->name, name, name_length);
  index->key_field_count = static_cast<uint16_t>(fields);
  for (int i = 0; i < fields; ++i) {
    int number = index_id == 0 ? i : field_number(table, key_field_names[i]);
    if (number < 0) {
      tbl_error = kTblNoIdx;
      release_index(index);
      return nullptr;
    }
    index->key_fields[i] = static_cast<uint16_t>(number);
  }
  if (index_id != 0) {
    index->handle = bt_open(table->idx_path, nullptr);
    if (!index->handle) {
      tbl_error = kTblEngine;
      release_index(index);
      return nullptr;
    }
  }
  return index;
}

int release_index(TableIndex* index) {
  bool ok = !index->handle || bt_close(index->handle) == kBtOk;
  std::free(index->name);
  std::free(index->key_fields);
  std::free(index);
  return ok ? kTblDone : kTblFailed;
}

int tbl_create_index(Table* table, const char* index_name, const char* const* key_field_names) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return kTblFailed;
  if (!index_name) index_name = "";
  for (TableIndex* index = table->indexes; index; index = index->next) {
    if (ascii_casecmp(index->name, index_name) == 0) {
      tbl_error = kTblIndexExists;
      return kTblFailed;
    }
  }
  int count = 0;
  for (const char* const* field = key_field_names; field && *field; ++field, ++count) {
    if (field_number(table, *field) < 0) {
      tbl_error = kTblBadKeyField;
      return kTblFailed;
    }
  }
  uint16_t key_length = 0;
  if (build_directory_key(index_name, key_field_names, tbl_key_buffer, tbl_key_buffer_size,
                          &key_length) != kTblDone) {
    tbl_error = kTblKeyTooLong;
    return kTblFailed;
  }
  int id = free_index_id(table);
  if (id < 0) {
    tbl_error = kTblNoIndexId;
    return kTblFailed;
  }
  // A table without a usable .IDX file has no directory to write to.
  if (!table->directory_handle) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  if (txn_enter(table) != kTblDone) return kTblFailed;
  return txn_leave(table, add_index(table, index_name, id, key_field_names, count, key_length));
}

int physical_first(TableIndex* index) {
  Table* table = index->table;
  int32_t address = 0;
  int r = db_scan(table->db_file, table->first_record_offset, false, &address);
  if (r == kTblDone) {
    index->position = address;
    index->state = kTblDone;
    return kTblDone;
  }
  index->position = 0;
  if (r == kTblAtEnd) index->state = kTblAtEnd;
  return r;
}

int physical_next(TableIndex* index) {
  if (index->state == kTblAtStart) return physical_first(index);
  if (index->state == kTblAtEnd) return kTblAtEnd;
  Table* table = index->table;
  int16_t word = 0;
  if (db_read_word(table->db_file, index->position, &word) != kTblDone) {
    tbl_error = kTblDbIo;
    return kTblFailed;
  }
  int length = word < 0 ? -static_cast<int>(word) : word;
  int32_t address = 0;
  int r = db_scan(table->db_file, int64_t{index->position} + kDbWordSize + length, true, &address);
  if (r == kTblDone) {
    index->position = address;
    index->state = kTblDone;
    return kTblDone;
  }
  if (r == kTblFailed) return kTblFailed;
  index->position = 0;
  index->state = kTblAtEnd;
  return kTblAtEnd;
}

int index_first(TableIndex* index) {
  if (is_physical(index)) return physical_first(index);
  unsigned char key = data_key_byte(index->index_id);
  int32_t record = 0;
  int r = bt_find(index->handle, &key, 1, &record);
  if (r == kBtAtEnd) {
    index->state = kTblAtEnd;
    return kTblAtEnd;
  }
  return settle(index, r, kTblAtEnd);
}

int tbl_first(Table* table, TableIndex* index) {
  tbl_error = kTblOk;
  if (!valid_table(table) || !valid_index(table, index)) return kTblFailed;
  return index_first(index);
}

int tbl_next(Table* table, TableIndex* index) {
  tbl_error = kTblOk;
  if (!valid_table(table) || !valid_index(table, index)) return kTblFailed;
  if (is_physical(index)) return physical_next(index);
  if (index->state == kTblAtStart) return index_first(index);
  if (index->state == kTblAtEnd) return kTblAtEnd;
  int32_t record = 0;
  return settle(index, bt_next(index->handle, &record), kTblAtEnd);
}

int tbl_last(Table* table, TableIndex* index) {
  tbl_error = kTblOk;
  if (!valid_table(table) || !valid_index(table, index)) return kTblFailed;
  if (is_physical(index)) {
    tbl_error = kTblPhysical;
    return kTblFailed;
  }
  int32_t record = 0;
  unsigned char after = byte_after(data_key_byte(index->index_id));
  if (after == 0) return settle(index, bt_last(index->handle, &record), kTblAtStart);
  int r = bt_find(index->handle, &after, 1, &record);
  if (r == kBtFailed) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  return settle(index, bt_prev(index->handle, &record), kTblAtStart);
}

int tbl_find(Table* table, TableIndex* index, const char* const* key_values) {
  tbl_error = kTblOk;
  if (!valid_table(table) || !valid_index(table, index)) return kTblFailed;
  if (is_physical(index)) {
    tbl_error = kTblPhysical;
    return kTblFailed;
  }
  uint16_t length = 0;
  if (build_search_key(index, key_values, tbl_key_buffer, tbl_key_buffer_size, &length) !=
      kTblDone) {
    tbl_error = kTblKeyTooLong;
    return kTblFailed;
  }
  int32_t record = 0;
  int r = bt_find(index->handle, tbl_key_buffer, length, &record);
  if (r == kBtFound) {
    index->state = kTblDone;
    return kTblFound;
  }
  if (r == kBtAtStart || r == kBtAtEnd) {
    index->state = static_cast<int16_t>(r);
    return kTblNextGreater;
  }
  if (r != kBtNextGreater) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  return settle(index, r, kTblAtEnd) == kTblFailed ? kTblFailed : kTblNextGreater;
}
