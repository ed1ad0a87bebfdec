// The free-space map of a .DB file. Every free block of the record area has
// one free-size key (0xFF, size high byte first -> address) and one
// free-address key (0xFE, address high byte first -> size) in the .IDX file;
// the map's entries sort last in the tree, so the last entry of the tree is
// the free-size key of the largest free block (ties by address).
//
// The map is trusted only where the .DB file agrees with it: a block is used
// or merged only when its length word really is minus its recorded size, so
// a damaged map never makes a record overwrite another.
#include "db/table/free_space.h"

#include "db/table/db_format.h"
#include "db/table/record_file.h"
#include "db/table/table_internal.h"
#include "db/table/table_keys.h"

namespace {

struct Block {
  int32_t address;  // 0 = none
  int size;
};

// True when the .DB file holds a free block of size at address.
bool block_is_free(const Table* table, int32_t address, int size) {
  if (address < table->first_record_offset || size < 1 || size > kMaxBlockPayload) return false;
  int16_t word = 0;
  return db_read_word(table->db_file, address, &word) == kTblDone && word == -size;
}

// Reads the key under the free-space handle's cursor into key (up to
// capacity bytes). The key's length, or -1 on an engine failure.
int current_key(IndexFile* handle, unsigned char* key, uint16_t capacity) {
  uint16_t length = 0;
  if (bt_current_key_length(handle, &length) != kBtOk) return -1;
  if (bt_current_key(handle, key, capacity) != kBtOk) return -1;
  return length;
}

int engine_failure() {
  tbl_error = kTblEngine;
  return kTblFailed;
}

int io_failure() {
  tbl_error = kTblDbIo;
  return kTblFailed;
}

// Replaces the two map entries of block old_block by those of new_block.
bool replace_entries(IndexFile* handle, Block old_block, Block new_block) {
  unsigned char old_size[kFreeSizeKeyLength], new_size[kFreeSizeKeyLength];
  unsigned char old_address[kFreeAddressKeyLength], new_address[kFreeAddressKeyLength];
  free_size_key(old_block.size, old_size);
  free_size_key(new_block.size, new_size);
  free_address_key(old_block.address, old_address);
  free_address_key(new_block.address, new_address);
  bool ok = bt_replace(handle, old_size, kFreeSizeKeyLength, old_block.address, new_size,
                       kFreeSizeKeyLength, new_block.address, 1) == kBtOk;
  // Addresses are unique in the map, but a block that keeps its address
  // (a merge into the previous block) replaces its own entry: the engine
  // would take the old entry for an equal neighbour and refuse it.
  int same_address = old_block.address == new_block.address ? 1 : 0;
  ok = bt_replace(handle, old_address, kFreeAddressKeyLength, old_block.size, new_address,
                  kFreeAddressKeyLength, new_block.size, same_address) == kBtOk &&
       ok;
  return ok;
}

bool delete_entries(IndexFile* handle, Block block) {
  unsigned char size_key[kFreeSizeKeyLength], address_key[kFreeAddressKeyLength];
  free_size_key(block.size, size_key);
  free_address_key(block.address, address_key);
  bool ok = bt_delete(handle, size_key, kFreeSizeKeyLength, block.address) == kBtOk;
  ok = bt_delete(handle, address_key, kFreeAddressKeyLength, block.size) == kBtOk && ok;
  return ok;
}

bool insert_entries(IndexFile* handle, Block block) {
  unsigned char size_key[kFreeSizeKeyLength], address_key[kFreeAddressKeyLength];
  free_size_key(block.size, size_key);
  free_address_key(block.address, address_key);
  if (bt_insert(handle, size_key, kFreeSizeKeyLength, block.address, 1) != kBtOk) return false;
  return bt_insert(handle, address_key, kFreeAddressKeyLength, block.size, 0) == kBtOk;
}

// The free-address entry under the cursor as a block, when it is one.
Block address_entry(IndexFile* handle, int32_t record) {
  unsigned char key[kFreeAddressKeyLength + 1];
  int length = current_key(handle, key, kFreeAddressKeyLength);
  if (length == kFreeAddressKeyLength && key[0] == kFreeAddressByte) {
    return {free_address_of(key), static_cast<int>(record)};
  }
  return {0, 0};
}

}  // namespace

int fs_allocate(Table* table, int n, int32_t* address, int16_t* length_word) {
  IndexFile* handle = table->free_space_handle;
  if (handle) {
    int32_t record = 0;
    int r = bt_last(handle, &record);
    if (r == kBtFailed) return engine_failure();
    Block largest = {0, 0};
    if (r == kBtOk) {
      unsigned char key[kFreeSizeKeyLength + 1];
      int length = current_key(handle, key, kFreeSizeKeyLength);
      if (length < 0) return engine_failure();
      if (length == kFreeSizeKeyLength && key[0] == kFreeSizeByte) {
        largest = {record, (key[1] << 8) | key[2]};
      }
    }
    if (largest.address != 0 && n <= largest.size &&
        block_is_free(table, largest.address, largest.size)) {
      int s = largest.size;
      if (n + kDbWordSize < s) {
        Block rest = {largest.address + n + kDbWordSize, s - n - kDbWordSize};
        if (db_write_word(table->db_file, rest.address, static_cast<int16_t>(-rest.size)) !=
            kTblDone) {
          return io_failure();
        }
        if (!replace_entries(handle, largest, rest)) return engine_failure();
        *length_word = static_cast<int16_t>(n);
      } else {
        if (!delete_entries(handle, largest)) return engine_failure();
        *length_word = static_cast<int16_t>(s);
      }
      *address = largest.address;
      return kTblDone;
    }
  }
  // Appended after the last whole block, never after a torn tail.
  int64_t end = data_end(table);
  if (end < table->first_record_offset || end + kDbWordSize + n > kDbMaxAddress)
    return io_failure();
  *address = static_cast<int32_t>(end);
  *length_word = static_cast<int16_t>(n);
  table->data_end = end + kDbWordSize + n;
  return kTblDone;
}

int fs_free(Table* table, int32_t address, int size) {
  IndexFile* handle = table->free_space_handle;
  if (!handle) {
    // No map to record the block in: it is only marked free, so the
    // physical order skips it; its space is not reused.
    if (db_write_word(table->db_file, address, static_cast<int16_t>(-size)) != kTblDone)
      return io_failure();
    return kTblDone;
  }

  // Neighbours: the first free-address entry at or after address, and the
  // entry before it.
  unsigned char key[kFreeAddressKeyLength];
  free_address_key(address, key);
  int32_t record = 0;
  int r = bt_find(handle, key, kFreeAddressKeyLength, &record);
  if (r == kBtFailed) return engine_failure();
  Block next = {0, 0};
  if (r == kBtFound || r == kBtNextGreater) next = address_entry(handle, record);
  r = bt_prev(handle, &record);
  if (r == kBtFailed) return engine_failure();
  Block previous = {0, 0};
  if (r == kBtOk) previous = address_entry(handle, record);
  if (previous.address && !block_is_free(table, previous.address, previous.size)) {
    previous = {0, 0};
  }
  if (next.address && !block_is_free(table, next.address, next.size)) next = {0, 0};

  bool previous_touches =
      previous.address && int64_t{previous.address} + previous.size + kDbWordSize == address;
  bool next_touches = next.address && int64_t{address} + size + kDbWordSize == next.address;
  // A merged block must still fit a length word; past that the blocks stay
  // apart (each keeps its own length word and map entries).
  if (previous_touches && next_touches &&
      previous.size + size + next.size + 2 * kDbWordSize > kMaxBlockPayload) {
    if (previous.size + size + kDbWordSize <= kMaxBlockPayload) {
      next_touches = false;
    } else {
      previous_touches = false;
    }
  }
  if (previous_touches && !next_touches && previous.size + size + kDbWordSize > kMaxBlockPayload) {
    previous_touches = false;
  }
  if (next_touches && !previous_touches && size + next.size + kDbWordSize > kMaxBlockPayload) {
    next_touches = false;
  }

  Block merged;
  if (previous_touches) {
    merged = {previous.address,
              previous.size + size + kDbWordSize + (next_touches ? next.size + kDbWordSize : 0)};
  } else if (next_touches) {
    merged = {address, size + next.size + kDbWordSize};
  } else {
    merged = {address, size};
  }
  if (db_write_word(table->db_file, merged.address, static_cast<int16_t>(-merged.size)) !=
      kTblDone) {
    return io_failure();
  }
  bool ok;
  if (previous_touches) {
    ok = replace_entries(handle, previous, merged);
    if (next_touches) ok = delete_entries(handle, next) && ok;
  } else if (next_touches) {
    ok = replace_entries(handle, next, merged);
  } else {
    ok = insert_entries(handle, merged);
  }
  return ok ? kTblDone : engine_failure();
}
