// The .DB record file: header, record blocks and the walk in physical order.
// The byte layout is described in db_format.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/table/db_format.h"

// Writes the header for field_names (null-terminated list): names_length
// and field_count at offset 0, the names with their NULs from offset 4.
// kTblDone; kTblFailed when a seek or write fails or the names do not fit
// the 16-bit header fields.
int db_write_header(int fd, const char* const* field_names);

// The header as read back: names_storage holds the names_length bytes of the
// name list (plus one NUL), field_names field_count + 1 pointers into it.
struct DbHeader {
  uint16_t field_count;
  uint16_t names_length;
  char* names_storage;
  char** field_names;
};

// Reads and checks the header. kTblDone (the caller frees the two arrays
// with free); kTblFailed with tbl_error kTblDbIo when the file is short,
// cannot be read or its name list does not hold field_count names,
// kTblNoMemory when memory runs out.
int db_read_header(int fd, DbHeader* header);

// Reads the length word at address. kTblDone read, kTblAtEnd the file ends
// there, kTblFailed a seek or read failed.
int db_read_word(int fd, int64_t address, int16_t* word);

// Writes the length word at address. kTblDone or kTblFailed.
int db_write_word(int fd, int64_t address, int16_t word);

// Payload length of values: the sum of the first field_count value lengths
// plus one NUL each (a null value counts as empty). -1 when it exceeds the
// largest payload.
int db_payload_length(const char* const* values, uint16_t field_count);

// Writes a record block at address in one write: length word, then the
// first field_count values each with its NUL (null values written empty).
// kTblDone; kTblFailed when the values do not fit a block, memory runs out
// or the write fails.
int db_write_record(int fd, int64_t address, int16_t length_word, const char* const* values,
                    uint16_t field_count);

// The same for values whose lengths are known (lengths[i] = strlen of
// values[i], none null) and whose payload length, the sum of the lengths
// plus one NUL each, is `payload` (at most kMaxBlockPayload).
int db_write_record_sized(int fd, int64_t address, int16_t length_word, const char* const* values,
                          const size_t* lengths, uint16_t field_count, int payload);

// Splits length bytes of buffer (buffer[length] must be NUL) into at most
// field_count values: each value starts after the previous one's NUL while
// bytes remain; the rest and one more entry are null.
void db_split_values(char* buffer, int length, uint16_t field_count, char** values);

// Reads the record at address into a caller's buffer of buffer_size bytes:
// at most buffer_size - 1 payload bytes and a NUL, split into values
// (field_count + 1 entries). A negative length word is read as a block of
// that many bytes. kTblDone; kTblFailed with tbl_error kTblDbIo (the block
// cannot be read whole).
int db_read_into(int fd, int64_t address, uint16_t field_count, char* buffer, int buffer_size,
                 char** values);

// A record read in full: payload (length bytes plus a NUL) and field_count
// + 1 value pointers into it. Release with db_free_full.
struct FullRecord {
  int16_t length_word;
  char* payload;
  char** values;
};

// Reads the whole record at address. kTblDone (a zero length word is a
// record without values); kTblFailed with tbl_error kTblDbIo when the block
// cannot be read or is a free block (negative length word), kTblNoMemory
// when memory runs out.
int db_read_full(int fd, int64_t address, uint16_t field_count, FullRecord* record);
void db_free_full(FullRecord* record);

// Physical order: looks for the first live record at or after position,
// stepping over free blocks. A zero length word ends the records when the
// walk starts at the first record (zero_is_record false); when it steps on
// from a record it is a record with no payload. kTblDone found (address
// in *found); kTblAtEnd the records end, at a zero length word or at the
// end of the file (which leaves tbl_error kTblDbIo, as the physical walk
// says); kTblFailed with kTblDbIo a read failed.
int db_scan(int fd, int64_t position, bool zero_is_record, int32_t* found);

// The end of the last whole block of a record area that starts at first in
// a file of size bytes, walked block by block from `from` (first, or the
// address of a block the walk from first steps on): a zero length word at
// first ends the records, and so does a block cut off by the end of the
// file (a torn tail). The length words are read in large blocks, not one
// read each. kTblDone with *end, kTblFailed a read failed.
int db_records_end(int fd, int64_t first, int64_t from, int64_t size, int64_t* end);
