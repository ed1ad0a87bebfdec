// Building the table layer's keys.
#include "db/table/table_keys.h"

#include <cstring>

#include "db/table/table_internal.h"

namespace {

// Appends text and its NUL to buffer at *length; false when it exceeds size.
bool append_text(const char* text, unsigned char* buffer, int size, int* length) {
  size_t count = std::strlen(text) + 1;
  // The count takes in the NUL, so "AB" needs 3 bytes: at length 1 it fits a size of 4 exactly and
  // is refused at 3, with buffer and length untouched.
  if (static_cast<size_t>(*length) + count > static_cast<size_t>(size)) return false;
  std::memcpy(buffer + *length, text, count);
  *length += static_cast<int>(count);
  return true;
}

// The key of index from the value of each of its key fields, value_of(i)
// for key field i: the index byte, then each value and a NUL, stopping at
// the first null value. kTblDone, or kTblFailed when it exceeds size bytes.
template <typename ValueOf>
int build_index_key(const TableIndex* index, ValueOf value_of, unsigned char* buffer, int size,
                    uint16_t* length) {
  if (size < 1) return kTblFailed;
  buffer[0] = data_key_byte(index->index_id);
  int used = 1;
  for (int i = 0; i < index->key_field_count; ++i) {
    const char* value = value_of(i);
    // A null ends the key, while an empty string still adds its lone NUL, so the two give
    // different keys.
    if (!value) break;
    // On this failure the buffer may already hold the index byte and earlier values, but the
    // caller's length is not written.
    if (!append_text(value, buffer, size, &used)) return kTblFailed;
  }
  *length = static_cast<uint16_t>(used);
  return kTblDone;
}

}  // namespace

unsigned char byte_after(unsigned char byte) {
  // Computed wider than a byte so that 0xFF becomes 256 and is reported as 0 below instead of
  // wrapping unnoticed. From 0x60 the loop skips 'a' to 'z' and gives 123, '{'.
  unsigned int next = byte + 1u;
  // Lower-case letters sort as their capitals, so they lie before byte.
  while (next >= 'a' && next <= 'z') ++next;
  return next > 0xFF ? 0 : static_cast<unsigned char>(next);
}

int build_data_key(const TableIndex* index, const char* const* values, unsigned char* buffer,
                   int size, uint16_t* length) {
  // Values here are in field order, so key position i is mapped through key_fields;
  // build_search_key takes them by key position directly.
  return build_index_key(
      index, [&](int i) { return values ? values[index->key_fields[i]] : nullptr; }, buffer, size,
      length);
}

int data_key_length(const TableIndex* index, const char* const* values, const size_t* lengths) {
  size_t used = 1;
  for (int i = 0; i < index->key_field_count; ++i) {
    int field = index->key_fields[i];
    if (!values[field]) break;
    used += lengths[field] + 1;
  }
  // Key lengths are handed out as uint16_t, so a longer sum is refused rather than cut.
  return used > 0xFFFF ? -1 : static_cast<int>(used);
}

int build_data_key_sized(const TableIndex* index, const char* const* values, const size_t* lengths,
                         unsigned char* buffer, int size, uint16_t* length) {
  int used = data_key_length(index, values, lengths);
  // This one check covers the whole key, so the copies below go unchecked; both loops must
  // therefore stop at the same null value.
  if (used < 0 || used > size) return kTblFailed;
  buffer[0] = data_key_byte(index->index_id);
  unsigned char* at = buffer + 1;
  for (int i = 0; i < index->key_field_count; ++i) {
    int field = index->key_fields[i];
    if (!values[field]) break;
    size_t n = lengths[field] + 1;  // with its NUL
    // The NUL is copied from the value itself, which holds only if lengths[field] is its exact
    // strlen.
    std::memcpy(at, values[field], n);
    at += n;
  }
  *length = static_cast<uint16_t>(used);
  return kTblDone;
}

int build_search_key(const TableIndex* index, const char* const* key_values, unsigned char* buffer,
                     int size, uint16_t* length) {
  return build_index_key(
      index, [&](int i) { return key_values ? key_values[i] : nullptr; }, buffer, size, length);
}

int build_directory_key(const char* name, const char* const* field_names, unsigned char* buffer,
                        int size, uint16_t* length) {
  if (size < 1) return kTblFailed;
  buffer[0] = kDirectoryByte;
  int used = 1;
  if (!append_text(name, buffer, size, &used)) return kTblFailed;
  // The list ends at its null pointer; a null list gives a key of the name alone. Name "AB" with
  // field "X" takes 1 + 3 + 2 = 6 bytes.
  for (const char* const* field = field_names; field && *field; ++field) {
    if (!append_text(*field, buffer, size, &used)) return kTblFailed;
  }
  *length = static_cast<uint16_t>(used);
  return kTblDone;
}

void free_size_key(int size, unsigned char out[kFreeSizeKeyLength]) {
  out[0] = kFreeSizeByte;
  // High byte first, so byte-wise order is numeric order: 300 is stored as 1, 44. Only the low 16
  // bits of size are kept.
  out[1] = static_cast<unsigned char>((size >> 8) & 0xFF);
  out[2] = static_cast<unsigned char>(size & 0xFF);
}

void free_address_key(int32_t address, unsigned char out[kFreeAddressKeyLength]) {
  // Unsigned, so the shifts work on the plain bit pattern; 70000 becomes 0, 1, 0x11, 0x70.
  uint32_t value = static_cast<uint32_t>(address);
  out[0] = kFreeAddressByte;
  out[1] = static_cast<unsigned char>(value >> 24);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 8);
  out[4] = static_cast<unsigned char>(value);
}

int32_t free_address_of(const unsigned char key[kFreeAddressKeyLength]) {
  // Reverses free_address_key without looking at key[0]. Each byte is widened before its shift, as
  // a top byte of 0x80 or more would not fit a signed int.
  uint32_t value = (static_cast<uint32_t>(key[1]) << 24) | (static_cast<uint32_t>(key[2]) << 16) |
                   (static_cast<uint32_t>(key[3]) << 8) | key[4];
  return static_cast<int32_t>(value);
}
