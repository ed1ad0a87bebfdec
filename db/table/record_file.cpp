// The .DB record file of a table, as db_format.h describes it.
#include "db/table/record_file.h"

#include <cstdlib>
#include <cstring>

#include "db/common/le.h"
#include "db/table/db_format.h"
#include "db/table/db_io.h"
#include "db/table/table.h"

namespace {

// Bytes of a record block put together on the stack.
constexpr size_t kSmallBlock = 2048;

// Bytes of the record area the walk to its end reads at a time.
constexpr int64_t kWalkBlock = 64 * 1024;

// The walk itself: word_at(at) gives the length word at at (kTblDone read,
// kTblFailed a read failed), called only where at + kDbWordSize <= size.
template <typename WordAt>
int walk_to_end(int64_t first, int64_t from, int64_t size, int64_t* end, WordAt word_at) {
  // Every pass moves at forward by two bytes or more, so the walk ends. With first and from 20 and
  // size 50, a word of 10 at 20 leads to 32, a word of -6 there leads to 40, and a word of 12 at
  // 40 would reach 54: the walk stops and gives 40, the start of the block cut off.
  int64_t at = from;
  while (at + kDbWordSize <= size) {
    int16_t word = 0;
    if (word_at(at, &word) != kTblDone) return kTblFailed;
    // A zero length word where the records begin ends them.
    if (word == 0 && at == first) break;
    // Negated in 64 bits, because -32768 has no positive counterpart in 16 bits.
    int64_t next = at + kDbWordSize + (word < 0 ? -int64_t{word} : int64_t{word});
    if (next > size) break;  // a block cut off by the end of the file
    at = next;
  }
  *end = at;
  return kTblDone;
}

// Fails with code as the reason: tbl_error = code, kTblFailed.
int fail(int16_t code) {
  tbl_error = code;
  return kTblFailed;
}

}  // namespace

// The first pass only measures, so a list too long for the two 16-bit counts is refused before a
// byte is written; a null list gives an empty header. For the names ID and NAME the lengths are 3
// and 5: names_length is 8, the names go to offsets 4 and 7, and the record area begins at 12.
int db_write_header(int fd, const char* const* field_names) {
  uint32_t names_length = 0;
  uint32_t field_count = 0;
  for (const char* const* name = field_names; name && *name; ++name) {
    names_length += static_cast<uint32_t>(std::strlen(*name)) + 1;
    ++field_count;
    if (names_length > 0xFFFF || field_count > 0xFFFF) return kTblFailed;
  }
  int64_t offset = kDbNamesAt;
  for (const char* const* name = field_names; name && *name; ++name) {
    int64_t length = static_cast<int64_t>(std::strlen(*name)) + 1;
    if (db_write_at(fd, offset, *name, length) != kTblDone) return kTblFailed;
    offset += length;
  }
  // The counts are written last, so a failed write of a name leaves them as they were in the file.
  unsigned char head[kDbFixedHeaderSize];
  put16(head + kDbNamesLengthAt, static_cast<uint16_t>(names_length));
  put16(head + kDbFieldCountAt, static_cast<uint16_t>(field_count));
  return db_write_at(fd, 0, head, kDbFixedHeaderSize);
}

// On success the caller owns two allocations, names_storage and field_names; the names are
// pointers into the storage and are not freed one by one. On failure the header stays empty, as
// set at the start.
int db_read_header(int fd, DbHeader* header) {
  header->field_count = 0;
  header->names_length = 0;
  header->names_storage = nullptr;
  header->field_names = nullptr;
  unsigned char head[kDbFixedHeaderSize];
  if (db_read_at(fd, 0, head, kDbFixedHeaderSize) != kTblDone) return fail(kTblDbIo);
  uint16_t names_length = get16(head + kDbNamesLengthAt);
  uint16_t field_count = get16(head + kDbFieldCountAt);
  // Every name needs at least its NUL.
  if (field_count > names_length) return fail(kTblDbIo);
  char* storage = static_cast<char*>(std::malloc(static_cast<size_t>(names_length) + 1));
  char** names =
      static_cast<char**>(std::malloc((static_cast<size_t>(field_count) + 1) * sizeof(char*)));
  // One of the two may have been allocated; freeing a null pointer does nothing.
  if (!storage || !names) {
    std::free(storage);
    std::free(names);
    return fail(kTblNoMemory);
  }
  if (db_read_at(fd, kDbNamesAt, storage, names_length) != kTblDone) {
    std::free(storage);
    std::free(names);
    return fail(kTblDbIo);
  }
  storage[names_length] = '\0';
  int position = 0;
  for (int i = 0; i < field_count; ++i) {
    // The search stops at names_length and so does not count the NUL added above: a last name
    // without its own NUL fails, and so does a list with fewer names than field_count.
    char* end = static_cast<char*>(std::memchr(storage + position, '\0', names_length - position));
    if (!end) {
      std::free(storage);
      std::free(names);
      return fail(kTblDbIo);
    }
    names[i] = storage + position;
    position = static_cast<int>(end - storage) + 1;
  }
  // The closing null gives the list the form that db_write_header takes.
  names[field_count] = nullptr;
  header->field_count = field_count;
  header->names_length = names_length;
  header->names_storage = storage;
  header->field_names = names;
  return kTblDone;
}

// A file that ends before or inside the word gives kTblAtEnd, which db_scan tells apart from a
// failed read. The word is set only on kTblDone, and tbl_error is left to the callers.
int db_read_word(int fd, int64_t address, int16_t* word) {
  unsigned char bytes[kDbWordSize];
  int r = db_read_at(fd, address, bytes, kDbWordSize);
  if (r != kTblDone) return r;
  *word = static_cast<int16_t>(get16(bytes));
  return kTblDone;
}

int db_write_word(int fd, int64_t address, int16_t word) {
  unsigned char bytes[kDbWordSize];
  put16(bytes, static_cast<uint16_t>(word));
  return db_write_at(fd, address, bytes, kDbWordSize);
}

// A null value counts as an empty one, and a null array as all empty: AB, null and C take 3 + 1 +
// 2 = 6 bytes. The result is -1 once the total passes what a length word can hold.
int db_payload_length(const char* const* values, uint16_t field_count) {
  int64_t total = 0;
  for (int i = 0; i < field_count; ++i) {
    const char* value = values ? values[i] : nullptr;
    total += (value ? static_cast<int64_t>(std::strlen(value)) : 0) + 1;
    if (total > kMaxBlockPayload) return -1;
  }
  return static_cast<int>(total);
}

// The length word is written as given and may exceed the payload: when fs_allocate hands out a
// whole free block of 12 for a record of 10, the word is 12, and the last two bytes of the block
// keep their old content.
int db_write_record(int fd, int64_t address, int16_t length_word, const char* const* values,
                    uint16_t field_count) {
  int payload = db_payload_length(values, field_count);
  if (payload < 0) return kTblFailed;
  auto* block =
      static_cast<unsigned char*>(std::malloc(static_cast<size_t>(payload) + kDbWordSize));
  if (!block) return kTblFailed;
  put16(block, static_cast<uint16_t>(length_word));
  size_t at = kDbWordSize;
  for (int i = 0; i < field_count; ++i) {
    const char* value = values ? values[i] : nullptr;
    size_t length = value ? std::strlen(value) : 0;
    // A null value must not reach memcpy, even with a length of 0.
    if (length) std::memcpy(block + at, value, length);
    at += length;
    block[at++] = 0;
  }
  int r = db_write_at(fd, address, block, static_cast<int64_t>(at));
  std::free(block);
  return r;
}

// The caller has measured the values already: none may be null, each length excludes the NUL, and
// payload must be the sum of all lengths plus one NUL per field, since the block is sized by
// payload but filled by lengths.
int db_write_record_sized(int fd, int64_t address, int16_t length_word, const char* const* values,
                          const size_t* lengths, uint16_t field_count, int payload) {
  if (payload < 0 || payload > kMaxBlockPayload) return kTblFailed;
  // A record's block is short: it is put together on the stack unless it is
  // one of the rare long ones.
  unsigned char small[kSmallBlock];
  size_t total = static_cast<size_t>(payload) + kDbWordSize;
  // The longest payload that fits the stack block is 2046 bytes, 2048 with the length word.
  auto* block = total <= sizeof small ? small : static_cast<unsigned char*>(std::malloc(total));
  if (!block) return kTblFailed;
  put16(block, static_cast<uint16_t>(length_word));
  unsigned char* at = block + kDbWordSize;
  for (int i = 0; i < field_count; ++i) {
    std::memcpy(at, values[i], lengths[i] + 1);  // with its NUL
    at += lengths[i] + 1;
  }
  int r = db_write_at(fd, address, block, static_cast<int64_t>(at - block));
  if (block != small) std::free(block);
  return r;
}

// The buffer needs a NUL at buffer[length], which stops strlen on a last value that was cut short,
// and values needs field_count + 1 places. Fields the payload does not reach become null, not
// empty.
void db_split_values(char* buffer, int length, uint16_t field_count, char** values) {
  int position = 0;
  int i = 0;
  for (; i < field_count && position < length; ++i) {
    values[i] = buffer + position;
    position += static_cast<int>(std::strlen(buffer + position)) + 1;
  }
  for (; i <= field_count; ++i) values[i] = nullptr;
}

// Reads a free block too, by the size of its word. A payload longer than the buffer is cut: 300
// bytes into a buffer of 256 give 255 and the NUL, so later values may be shortened or null.
// buffer_size must be at least 1.
int db_read_into(int fd, int64_t address, uint16_t field_count, char* buffer, int buffer_size,
                 char** values) {
  int16_t word = 0;
  if (db_read_word(fd, address, &word) != kTblDone) return fail(kTblDbIo);
  int length = word < 0 ? -static_cast<int>(word) : word;
  int count = length < buffer_size - 1 ? length : buffer_size - 1;
  if (count > 0 && db_read_at(fd, address + kDbWordSize, buffer, count) != kTblDone)
    return fail(kTblDbIo);
  buffer[count] = '\0';
  db_split_values(buffer, count, field_count, values);
  return kTblDone;
}

// Unlike db_read_into, this refuses a free block and reads the payload whole. The caller releases
// the record with db_free_full; after a failure its pointers are null.
int db_read_full(int fd, int64_t address, uint16_t field_count, FullRecord* record) {
  record->length_word = 0;
  record->payload = nullptr;
  record->values = nullptr;
  int16_t word = 0;
  if (db_read_word(fd, address, &word) != kTblDone || word < 0) return fail(kTblDbIo);
  char* payload = static_cast<char*>(std::malloc(static_cast<size_t>(word) + 1));
  char** values =
      static_cast<char**>(std::malloc((static_cast<size_t>(field_count) + 1) * sizeof(char*)));
  if (!payload || !values) {
    std::free(payload);
    std::free(values);
    return fail(kTblNoMemory);
  }
  if (db_read_at(fd, address + kDbWordSize, payload, word) != kTblDone) {
    std::free(payload);
    std::free(values);
    return fail(kTblDbIo);
  }
  payload[word] = '\0';
  db_split_values(payload, word, field_count, values);
  // This is the size of the block, spare bytes included, not the length of the values.
  record->length_word = word;
  record->payload = payload;
  record->values = values;
  return kTblDone;
}

// The values point into payload, so two frees release everything; the nulls make a second call
// harmless.
void db_free_full(FullRecord* record) {
  std::free(record->payload);
  std::free(record->values);
  record->payload = nullptr;
  record->values = nullptr;
}

// Position must be the address of a block, as the steps follow length words. The loop's limit
// keeps every address found within 32 bits.
int db_scan(int fd, int64_t position, bool zero_is_record, int32_t* found) {
  while (position <= kDbMaxAddress) {
    int16_t word = 0;
    int r = db_read_word(fd, position, &word);
    if (r == kTblFailed) return fail(kTblDbIo);
    if (r == kTblAtEnd) break;
    // This end leaves tbl_error as it was, unlike the end of the file below.
    if (word == 0 && !zero_is_record) return kTblAtEnd;
    if (word >= 0) {
      *found = static_cast<int32_t>(position);
      return kTblDone;
    }
    // A free block of 10 at 100 leads to 112.
    position += -static_cast<int64_t>(word) + kDbWordSize;
  }
  // The file ends: the physical walk leaves kTblDbIo then.
  tbl_error = kTblDbIo;
  return kTblAtEnd;
}

// From must be first or the start of a later block, or payload bytes would be taken for length
// words.
int db_records_end(int fd, int64_t first, int64_t from, int64_t size, int64_t* end) {
  auto* block = static_cast<unsigned char*>(std::malloc(kWalkBlock));
  if (!block) {
    // Short of memory the words are read one by one.
    return walk_to_end(first, from, size, end, [fd](int64_t at, int16_t* word) {
      // The walk asks only for words that lie within size, so a file that ends earlier counts as a
      // failure.
      return db_read_word(fd, at, word) == kTblDone ? kTblDone : kTblFailed;
    });
  }
  int64_t block_start = 0, block_end = 0;  // the bytes in block
  int r = walk_to_end(first, from, size, end, [&](int64_t at, int16_t* word) {
    // The first call always reads, as the held range is empty. A word that straddles the end of
    // the range is read again from its own start, and a long block's unread payload is skipped.
    if (at < block_start || at + kDbWordSize > block_end) {
      // At least two bytes remain here, as the walk checks before it asks.
      int64_t count = size - at < kWalkBlock ? size - at : kWalkBlock;
      if (db_read_at(fd, at, block, count) != kTblDone) return kTblFailed;
      block_start = at;
      block_end = at + count;
    }
    *word = static_cast<int16_t>(get16(block + (at - block_start)));
    return kTblDone;
  });
  std::free(block);
  return r;
}
