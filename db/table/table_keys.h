// The keys the table layer keeps in a table's .IDX file, told apart by their
// first byte:
//
//   directory entry   0x00, index name, NUL, each key field name and NUL;
//                     record number = index id; duplicates refused
//   data key          low byte of the index id, each key field value and
//                     NUL in key order; record number = record address
//   free-size key     0xFF, block size (2 bytes, high byte first);
//                     record number = block address; duplicates allowed
//   free-address key  0xFE, block address (4 bytes, high byte first);
//                     record number = block size; duplicates refused
//
// Directory entries and data keys are compared by the engine's default
// comparator (a-z folded to A-Z), the free-space keys byte-wise.
#pragma once

#include <cstdint>

struct TableIndex;

constexpr unsigned char kDirectoryByte = 0x00;
constexpr unsigned char kFreeAddressByte = 0xFE;
constexpr unsigned char kFreeSizeByte = 0xFF;
constexpr int kFreeSizeKeyLength = 3;
constexpr int kFreeAddressKeyLength = 5;

// Byte-wise comparator of the free-space handle: unsigned bytes over the
// shorter length, then the shorter key first; empty keys sort first.
int binary_compare(const unsigned char* a, uint16_t a_length, const unsigned char* b,
                   uint16_t b_length);

// First byte of the data keys of an index.
inline unsigned char data_key_byte(int16_t index_id) {
  return static_cast<unsigned char>(index_id & 0xFF);
}

// The smallest first byte that sorts after every key starting with byte
// under the default comparator; 0 when there is none.
unsigned char byte_after(unsigned char byte);

// Builds the data key of index from a record's values (field order) into
// buffer: the index byte, then the value of each key field and a NUL,
// stopping at the first null value. 0, or kTblKeyTooLong when it exceeds
// size bytes.
int build_data_key(const TableIndex* index, const char* const* values, unsigned char* buffer,
                   int size, uint16_t* length);

// Builds the search key of index from key_values (key order), stopping at
// the first null value. 0 or kTblKeyTooLong.
int build_search_key(const TableIndex* index, const char* const* key_values, unsigned char* buffer,
                     int size, uint16_t* length);

// Builds a directory entry key for name and its null-terminated key field
// names. 0 or kTblKeyTooLong.
int build_directory_key(const char* name, const char* const* field_names, unsigned char* buffer,
                        int size, uint16_t* length);

// The two free-space keys of a block.
void free_size_key(int size, unsigned char out[kFreeSizeKeyLength]);
void free_address_key(int32_t address, unsigned char out[kFreeAddressKeyLength]);
int32_t free_address_of(const unsigned char key[kFreeAddressKeyLength]);
