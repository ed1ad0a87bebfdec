// Reading, adding and rewriting records.
#include <cstdlib>
#include <cstring>

#include "db/table/db_format.h"
#include "db/table/free_space.h"
#include "db/table/record_file.h"
#include "db/table/table.h"
#include "db/table/table_internal.h"
#include "db/table/table_keys.h"

namespace {

// Address of the record the index is positioned on. kTblDone with *address,
// the index's state (kTblAtStart, kTblAtEnd) when it is not on a record, or
// kTblFailed with tbl_error.
int current_address(TableIndex* index, int32_t* address) {
  if (index->state != kTblDone) return index->state;
  if (is_physical(index)) {
    if (index->position == 0) {
      tbl_error = kTblNoCurrent;
      return kTblFailed;
    }
    *address = index->position;
    return kTblDone;
  }
  int32_t record = 0;
  int r = bt_current(index->handle, &record);
  if (r == kBtAtStart || r == kBtAtEnd) {
    index->state = static_cast<int16_t>(r);
    return r;
  }
  if (r != kBtOk) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  index->state = kTblDone;
  if (record < index->table->first_record_offset) {
    tbl_error = kTblDbIo;
    return kTblFailed;
  }
  *address = record;
  return kTblDone;
}

// Fields a record's values and lengths are kept for on the stack; a table
// with more takes them from the heap.
constexpr int kInlineFields = 32;

// A record's values with the length of each (strlen, taken once), and
// storage for both that is inline for most tables.
struct Sized {
  const char** values = nullptr;  // field_count + 1 entries
  size_t* lengths = nullptr;      // field_count entries
  const char* inline_values[kInlineFields + 1];
  size_t inline_lengths[kInlineFields];
  Sized() = default;
  Sized(const Sized&) = delete;
  Sized& operator=(const Sized&) = delete;
  ~Sized() {
    if (values != inline_values) std::free(values);
    if (lengths != inline_lengths) std::free(lengths);
  }
  // Room for count values; false with kTblNoMemory.
  bool reserve(int count) {
    if (count <= kInlineFields) {
      values = inline_values;
      lengths = inline_lengths;
      return true;
    }
    values =
        static_cast<const char**>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(char*)));
    lengths = static_cast<size_t*>(std::malloc(static_cast<size_t>(count) * sizeof(size_t)));
    if (values && lengths) return true;
    tbl_error = kTblNoMemory;
    return false;
  }
};

// The values a record is written with: field_count entries, a null value
// taken as empty and so every value after it, then a null; with their
// lengths. false with kTblNoMemory.
bool complete_values(const Table* table, const char* const* values, Sized* out) {
  if (!out->reserve(table->field_count)) return false;
  bool ended = !values;
  for (int i = 0; i < table->field_count; ++i) {
    if (!ended && !values[i]) ended = true;
    out->values[i] = ended ? "" : values[i];
    out->lengths[i] = ended ? 0 : std::strlen(values[i]);
  }
  out->values[table->field_count] = nullptr;
  return true;
}

// A record's values as read (a null for each missing one) with their
// lengths. false with kTblNoMemory.
bool read_values(const Table* table, char* const* values, Sized* out) {
  if (!out->reserve(table->field_count)) return false;
  for (int i = 0; i <= table->field_count; ++i) out->values[i] = values[i];
  for (int i = 0; i < table->field_count; ++i)
    out->lengths[i] = values[i] ? std::strlen(values[i]) : 0;
  return true;
}

// Payload length of complete values; -1 with kTblDbIo when no record can hold
// them (empty, or longer than a length word allows).
int record_length(const Table* table, const Sized& record) {
  int64_t n = 0;
  for (int i = 0; i < table->field_count && n <= kMaxBlockPayload; ++i)
    n += static_cast<int64_t>(record.lengths[i]) + 1;
  if (n <= 0 || n > kMaxBlockPayload) {
    tbl_error = kTblDbIo;
    return -1;
  }
  return static_cast<int>(n);
}

// Sets a named index's state from the entry its cursor stands on: on an
// entry of this index when the key is not empty and its first byte is the
// index's. An empty key reads as a zero byte; only an index whose keys
// start with a zero byte needs the length to tell them apart.
void follow_cursor(TableIndex* index) {
  unsigned char key[1];
  int r = bt_current_key(index->handle, key, 1);
  if (r == kBtAtStart || r == kBtAtEnd) {
    index->state = static_cast<int16_t>(r);
    return;
  }
  unsigned char byte = data_key_byte(index->index_id);
  bool on = r == kBtOk && key[0] == byte;
  uint16_t length = 0;
  if (on && byte == 0) on = bt_current_key_length(index->handle, &length) == kBtOk && length > 0;
  index->state = on ? kTblDone : kTblAtEnd;
}

}  // namespace

namespace {

// An index's entry must lead to a live record: a free block reached that way
// is an entry a crash or another program left stale, never a record.
bool live_through(const Table* table, const TableIndex* index, int16_t word) {
  if (is_physical(index) || word >= 0) return true;
  (void)table;
  tbl_error = kTblNotRecord;
  return false;
}

// True when every named index can build its key from the values.
bool keys_fit(Table* table, const Sized& record) {
  for (TableIndex* named = table->indexes; named; named = named->next) {
    if (is_physical(named)) continue;
    int length = data_key_length(named, record.values, record.lengths);
    if (length < 0 || length > tbl_key_buffer_size) {
      tbl_error = kTblKeyTooLong;
      return false;
    }
  }
  return true;
}

}  // namespace

int tbl_record_size(Table* table, TableIndex* index, uint16_t* size) {
  tbl_error = kTblOk;
  if (size) *size = 0;
  if (!valid_table(table) || !valid_index(table, index)) return kTblFailed;
  int32_t address = 0;
  int r = current_address(index, &address);
  if (r != kTblDone) return r;
  int16_t word = 0;
  if (db_read_word(table->db_file, address, &word) != kTblDone) {
    tbl_error = kTblDbIo;
    return kTblFailed;
  }
  if (!live_through(table, index, word)) return kTblFailed;
  if (size) *size = static_cast<uint16_t>(word < 0 ? -static_cast<int>(word) : word);
  return kTblDone;
}

int tbl_read(Table* table, TableIndex* index, char** values, char* buffer, int buffer_size) {
  tbl_error = kTblOk;
  if (!valid_table(table) || !valid_index(table, index)) return kTblFailed;
  int32_t address = 0;
  int r = current_address(index, &address);
  if (r != kTblDone) return r;
  if (!values || !buffer || buffer_size < 1) {
    tbl_error = kTblDbIo;
    return kTblFailed;
  }
  if (!is_physical(index)) {
    int16_t word = 0;
    if (db_read_word(table->db_file, address, &word) != kTblDone) {
      tbl_error = kTblDbIo;
      return kTblFailed;
    }
    if (!live_through(table, index, word)) return kTblFailed;
  }
  return db_read_into(table->db_file, address, table->field_count, buffer, buffer_size, values);
}

namespace {

// The record's block and its entry in every named index; the index given
// (or null) is then positioned on it. kTblDone, or kTblFailed with
// tbl_error.
int add_record(Table* table, TableIndex* index, const Sized& record, int n) {
  int32_t address = 0;
  int16_t word = 0;
  if (fs_allocate(table, n, &address, &word) != kTblDone) return kTblFailed;
  if (db_write_record_sized(table->db_file, address, word, record.values, record.lengths,
                            table->field_count, n) != kTblDone) {
    tbl_error = kTblDbIo;
    return kTblFailed;
  }
  for (TableIndex* named = table->indexes; named; named = named->next) {
    if (is_physical(named)) continue;
    uint16_t length = 0;
    build_data_key_sized(named, record.values, record.lengths, tbl_key_buffer, tbl_key_buffer_size,
                         &length);
    if (bt_insert(named->handle, tbl_key_buffer, length, address, 1) != kBtOk) {
      tbl_error = kTblEngine;
      return kTblFailed;
    }
  }
  if (!index) return kTblDone;
  index->state = kTblDone;
  if (is_physical(index)) {
    index->position = address;
    return kTblDone;
  }
  uint16_t length = 0;
  int32_t found = address;
  build_data_key_sized(index, record.values, record.lengths, tbl_key_buffer, tbl_key_buffer_size,
                       &length);
  if (bt_find_entry(index->handle, tbl_key_buffer, length, &found) != kBtFound) {
    tbl_error = kTblEngine;
    return kTblFailed;
  }
  return kTblDone;
}

}  // namespace

int tbl_add(Table* table, TableIndex* index, const char* const* values) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return kTblFailed;
  if (index && !valid_index(table, index)) return kTblFailed;
  Sized record;
  if (!complete_values(table, values, &record)) return kTblFailed;
  int n = record_length(table, record);
  int result = kTblFailed;
  if (n > 0 && keys_fit(table, record) && txn_enter(table) == kTblDone)
    result = txn_leave(table, add_record(table, index, record, n));
  return result;
}

namespace {

// Writes the record's new block over the old block at address (payload
// length old_length, its length word): in place when the new payload of n
// bytes is not longer, otherwise at a new place from the free-space map or
// the end of the records, the old block then freed. *new_address gets where
// the record now is. Moves no index. kTblDone, or kTblFailed with tbl_error
// kTblDbIo or kTblEngine (the caller rolls back what was written).
int write_block(Table* table, int32_t address, int old_length, const Sized& record, int n,
                int32_t* new_address) {
  *new_address = address;
  if (n > old_length) {
    // Longer: the record moves and its old block is freed.
    int16_t word = 0;
    if (fs_allocate(table, n, new_address, &word) != kTblDone) return kTblFailed;
    if (db_write_record_sized(table->db_file, *new_address, word, record.values, record.lengths,
                              table->field_count, n) != kTblDone) {
      tbl_error = kTblDbIo;
      return kTblFailed;
    }
    if (fs_free(table, address, old_length) != kTblDone) return kTblFailed;
  } else {
    // Not longer: rewritten in place. A tail of more than two bytes becomes
    // a free block when there is a free-space map to record it in;
    // otherwise the length word stays and the tail is slack.
    bool split = table->free_space_handle && n + kDbWordSize < old_length;
    int16_t word = static_cast<int16_t>(split ? n : old_length);
    if (db_write_record_sized(table->db_file, address, word, record.values, record.lengths,
                              table->field_count, n) != kTblDone) {
      tbl_error = kTblDbIo;
      return kTblFailed;
    }
    if (split &&
        fs_free(table, address + n + kDbWordSize, old_length - n - kDbWordSize) != kTblDone)
      return kTblFailed;
  }
  return kTblDone;
}

// Makes every index follow a record rewritten from old_values at address to
// new_values at new_address: the physical index stands on it; each named
// index has the entry (old key, address) replaced by (new key, new_address)
// and takes its state from where its cursor then is (follow_cursor). Every
// key must fit (keys_fit). kTblDone, or kTblFailed with kTblEngine (the
// caller rolls back what was changed).
int follow_indexes(Table* table, int32_t address, const Sized& old_values, int32_t new_address,
                   const Sized& new_values) {
  for (TableIndex* each = table->indexes; each; each = each->next) {
    if (is_physical(each)) {
      each->position = new_address;
      each->state = kTblDone;
      continue;
    }
    uint16_t old_length = 0, new_length = 0;
    build_data_key_sized(each, old_values.values, old_values.lengths, tbl_key_buffer,
                         tbl_key_buffer_size, &old_length);
    build_data_key_sized(each, new_values.values, new_values.lengths, tbl_key_buffer_2,
                         tbl_key_buffer_size, &new_length);
    if (bt_replace(each->handle, tbl_key_buffer, old_length, address, tbl_key_buffer_2, new_length,
                   new_address, 1) != kBtOk) {
      tbl_error = kTblEngine;
      return kTblFailed;
    }
    follow_cursor(each);
  }
  return kTblDone;
}

}  // namespace

int tbl_update(Table* table, TableIndex* index, const char* const* values) {
  tbl_error = kTblOk;
  if (!valid_table(table) || !valid_index(table, index)) return kTblFailed;
  int32_t address = 0;
  int r = current_address(index, &address);
  if (r != kTblDone) return r;

  FullRecord old;
  if (db_read_full(table->db_file, address, table->field_count, &old) != kTblDone)
    return kTblFailed;
  if (old.length_word == 0) {
    // A zero length word holds no record to rewrite, and its block could
    // not be freed: a free block of no bytes cannot be told from it.
    db_free_full(&old);
    tbl_error = kTblDbIo;
    return kTblFailed;
  }
  Sized record, old_record;
  int n = complete_values(table, values, &record) ? record_length(table, record) : -1;
  int result = kTblFailed;
  // Every key is built before anything changes: a key too long for one
  // index refuses the update instead of leaving it half done.
  if (n > 0 && read_values(table, old.values, &old_record) && keys_fit(table, old_record) &&
      keys_fit(table, record) && txn_enter(table) == kTblDone) {
    int32_t new_address = address;
    int done = write_block(table, address, old.length_word, record, n, &new_address);
    if (done == kTblDone) done = follow_indexes(table, address, old_record, new_address, record);
    result = txn_leave(table, done);
  }
  db_free_full(&old);
  return result;
}
