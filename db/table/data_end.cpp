// Where the next record of a .DB file is appended: the end of the last whole
// block, as the walk from the first record finds it (record_file.h).
//
// The walk reads the whole record area, which grows with the table; most of
// it is skipped by starting at a block the .IDX file names near the end: the
// record of the last key of each index (records are mostly appended in key
// order: question and player numbers) and the end of the free block with
// the highest address. Whatever the walk from there finds is taken only when
// it ends exactly at the end of the file; anything else (a torn tail, a
// start that is not live, an engine failure) goes back to the walk from the
// first record, as does a zero length word at the first record.
#include "db/btree/btree.h"
#include "db/table/db_format.h"
#include "db/table/db_io.h"
#include "db/table/record_file.h"
#include "db/table/table_internal.h"
#include "db/table/table_keys.h"

namespace {

// The record number of the last entry whose key starts with byte, through
// handle; 0 when there is none or it cannot be read.
int32_t last_with_first_byte(IndexFile* handle, unsigned char byte) {
  unsigned char after = byte_after(byte);
  if (after == 0) return 0;
  int32_t record = 0;
  if (bt_find(handle, &after, 1, &record) == kBtFailed) return 0;
  if (bt_prev(handle, &record) != kBtOk) return 0;
  unsigned char first = 0;
  uint16_t length = 0;
  if (bt_current_key_length(handle, &length) != kBtOk || length == 0) return 0;
  if (bt_current_key(handle, &first, 1) != kBtOk || first != byte) return 0;
  return record;
}

// A block the walk from the first record steps on, as late in the file as
// the .IDX file tells, or 0.
int64_t late_block(Table* table, int64_t size) {
  int64_t best = 0;
  if (IndexFile* directory = table->directory_handle) {
    for (TableIndex* index = table->indexes; index; index = index->next) {
      if (is_physical(index)) continue;
      int32_t address = last_with_first_byte(directory, data_key_byte(index->index_id));
      int16_t word = 0;
      // Only a live record that fits the file.
      if (address > best && address < size &&
          db_read_word(table->db_file, address, &word) == kTblDone && word > 0 &&
          address + kDbWordSize + int64_t{word} <= size) {
        best = address;
      }
    }
  }
  if (IndexFile* map = table->free_space_handle) {
    // The free-address keys sort just before the free-size keys.
    int32_t record = 0;
    unsigned char size_byte = kFreeSizeByte;
    if (bt_find(map, &size_byte, 1, &record) != kBtFailed && bt_prev(map, &record) == kBtOk) {
      unsigned char key[kFreeAddressKeyLength + 1] = {};
      uint16_t length = 0;
      if (bt_current_key_length(map, &length) == kBtOk && length == kFreeAddressKeyLength &&
          bt_current_key(map, key, kFreeAddressKeyLength) == kBtOk && key[0] == kFreeAddressByte) {
        int64_t address = free_address_of(key);
        int16_t word = 0;
        if (record > 0 && record <= kMaxBlockPayload && address < size &&
            db_read_word(table->db_file, address, &word) == kTblDone && word == -record &&
            address + kDbWordSize + record > best && address + kDbWordSize + record <= size) {
          best = address + kDbWordSize + record;
        }
      }
    }
  }
  return best > table->first_record_offset ? best : 0;
}

}  // namespace

int64_t data_end(Table* table) {
  if (table->data_end >= 0) return table->data_end;
  int64_t size = db_file_end(table->db_file);
  int64_t first = table->first_record_offset;
  if (size < first) {
    tbl_error = kTblDbIo;
    return -1;
  }
  int64_t at = 0;
  // A zero length word at the first record ends the records whatever
  // follows it: the walk from the first record says so at once.
  int16_t word = 0;
  int64_t from = size >= first + kDbWordSize &&
                         db_read_word(table->db_file, first, &word) == kTblDone && word != 0
                     ? late_block(table, size)
                     : 0;
  if (from == 0 || db_records_end(table->db_file, first, from, size, &at) != kTblDone ||
      at != size) {
    if (db_records_end(table->db_file, first, first, size, &at) != kTblDone) {
      tbl_error = kTblDbIo;
      return -1;
    }
  }
  table->data_end = at;
  return at;
}
