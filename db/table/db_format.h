// The record file format: the one description of the bytes of a .DB file,
// and the offsets and sizes every reader and writer of them uses (the
// table layer's record_file.cpp, the walks of data_end.cpp and
// free_space.cpp, the inspection of db/check, the data-file tool).
//
// FILE FORMAT
//
// All integers are little-endian.
//
//    0  u16  names_length  bytes of the field-name list, NULs included
//    2  u16  field_count
//    4  names_length bytes: each field name followed by one NUL
//  then the record area, up to the end of the file
//
// The record area is a gapless sequence of blocks. A block is a signed 16-bit
// length word n followed by |n| payload bytes: n > 0 is a live record whose
// payload is its field values in field order, each followed by one NUL (up
// to two spare bytes may follow the last value, left by an update that made
// the record shorter); n < 0 is a free block whose payload bytes are left as
// they were. A record's address is the offset of its length word, and fits
// a signed 32-bit number. A zero length word met by a walk from the first
// record ends the records; met by a step from one record to the next, it
// counts as a record without payload. The file never shrinks.
#pragma once

#include <cstdint>

// The header.
constexpr int kDbNamesLengthAt = 0;  // u16
constexpr int kDbFieldCountAt = 2;   // u16
constexpr int kDbNamesAt = 4;        // the name list; also the header's fixed size
constexpr int kDbFixedHeaderSize = 4;

// A block: its length word, then the payload.
constexpr int kDbWordSize = 2;
// Largest payload of a record or a free block: the length word is a signed
// 16-bit value.
constexpr int kMaxBlockPayload = 32767;
// Bytes an update may leave after a record's last value.
constexpr int kDbSpareBytes = 2;
// Largest address of a block.
constexpr int64_t kDbMaxAddress = INT32_MAX;
