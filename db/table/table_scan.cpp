// Every live record of a table in physical order, read in large blocks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/table/db_format.h"
#include "db/table/db_io.h"
#include "db/table/record_file.h"
#include "db/table/table.h"
#include "db/table/table_internal.h"

namespace {

// Bytes read at once; a block that starts near the end of one read is read
// again from its start, so any block of at most kMaxBlockPayload bytes fits.
constexpr int64_t kReadSize = 64 * 1024;
static_assert(kReadSize >= kMaxBlockPayload + kDbWordSize);

// The buffers of one scan, freed together.
struct ScanBuffers {
  unsigned char* block = nullptr;  // kReadSize bytes of the file
  char* payload = nullptr;         // one record's payload and a NUL
  char** values = nullptr;         // field_count + 1 pointers into payload
  ~ScanBuffers() {
    std::free(block);
    std::free(payload);
    std::free(values);
  }
};

int16_t word_at(const unsigned char* bytes) {
  return static_cast<int16_t>(uint16_t(bytes[0]) | uint16_t(bytes[1]) << 8);
}

}  // namespace

int tbl_scan(Table* table, TblRecordVisitor visit, void* context) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return kTblFailed;
  int64_t end = data_end(table);
  if (end < 0) return kTblFailed;
  ScanBuffers b;
  b.block = static_cast<unsigned char*>(std::malloc(kReadSize));
  b.payload = static_cast<char*>(std::malloc(kMaxBlockPayload + 1));
  b.values = static_cast<char**>(std::malloc((size_t{table->field_count} + 1) * sizeof(char*)));
  if (b.block == nullptr || b.payload == nullptr || b.values == nullptr) {
    tbl_error = kTblNoMemory;
    return kTblFailed;
  }
  int64_t block_start = 0, block_length = 0;  // the part of the file in b.block
  // Reads from `at` on into b.block; false with kTblDbIo.
  auto read_from = [&](int64_t at) {
    block_start = at;
    block_length = end - at < kReadSize ? end - at : kReadSize;
    if (db_read_at(table->db_file, at, b.block, block_length) == kTblDone) return true;
    tbl_error = kTblDbIo;
    return false;
  };
  for (int64_t at = table->first_record_offset; at + kDbWordSize <= end;) {
    if (at + kDbWordSize > block_start + block_length && !read_from(at)) return kTblFailed;
    int16_t word = word_at(b.block + (at - block_start));
    // A zero length word where the records begin ends them.
    if (word == 0 && at == table->first_record_offset) break;
    int64_t length = word < 0 ? -int64_t{word} : int64_t{word};
    if (at + kDbWordSize + length > end) break;
    if (word >= 0) {
      if (at + kDbWordSize + length > block_start + block_length && !read_from(at))
        return kTblFailed;
      std::memcpy(b.payload, b.block + (at - block_start) + kDbWordSize,
                  static_cast<size_t>(length));
      b.payload[length] = '\0';
      db_split_values(b.payload, static_cast<int>(length), table->field_count, b.values);
      if (!visit(context, b.values)) break;
    }
    at += 2 + length;
  }
  return kTblDone;
}
