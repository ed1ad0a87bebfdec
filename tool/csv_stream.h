// A CSV file read row by row in large blocks, with the rules and the
// refusals of parse_input's CSV reading (formats.h): the same rows, the
// same line numbers, the same first error. Memory holds one block and the
// rows of one line, whatever the file's size; the strings of a row are
// reused from row to row.
#pragma once

#include <csv.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tool/formats.h"

// Reads up to `size` bytes of the file into buffer: how many, 0 at its
// end, -1 when it cannot be read (the caller's to say why).
using CsvRead = long (*)(void* context, char* buffer, size_t size);

enum class CsvStep {
  kRow,         // a row is ready
  kEnd,         // the file ended and all of it could be read
  kBad,         // the file is refused (the error says why)
  kReadFailed,  // CsvRead failed
  kUtf16,       // a UTF-16 file (its byte-order mark): read it whole instead
};

constexpr size_t kCsvBlockSize = 1 << 18;
// The most bytes one row (the header among them) may take, its line
// breaks inside quotes included: a longer one refuses the file, so that a
// file without line breaks is not held whole.
constexpr size_t kCsvMostRowBytes = size_t(16) << 20;

// Lets the parser's field buffer grow by at least its own size at its
// next growth (the library grows it by a fixed step, 128 bytes unless
// told, which copies a long field over and over). Called before each
// csv_parse.
inline void csv_grow_geometrically(csv_parser* parser) {
  constexpr size_t kLeastStep = size_t(64) << 10;
  csv_set_blk_size(parser, parser->entry_size > kLeastStep ? parser->entry_size : kLeastStep);
}

// The separator a header line (up to its first line break outside quotes)
// holds most of: ',', ';' or tab; ',' when it holds none.
char csv_header_delimiter(const std::string& header);

// The library's test for spaces around fields: none are, so that every
// value keeps its spaces until the import trims them.
int csv_no_space(unsigned char);

class CsvStream {
 public:
  // delimiter 0: the one the header line holds most of, as parse_input.
  CsvStream(CsvRead read, void* context, char delimiter, size_t block_size = kCsvBlockSize);
  ~CsvStream();
  CsvStream(const CsvStream&) = delete;
  CsvStream& operator=(const CsvStream&) = delete;

  // Reads the header line into *columns: kRow, or kBad with *error for a
  // header parse_input refuses (or any refusal of the file that comes
  // first, as parse_input would report it), kReadFailed, kUtf16.
  CsvStep start(std::vector<std::string>* columns, InputError* error);
  // The next row: kRow with row->line and row->values (the strings of the
  // previous row reused), kEnd, kBad with *error, kReadFailed. After a
  // refusal the rest of the file is read for the refusal parse_input
  // gives first (a syntax error anywhere comes before a row of the wrong
  // number of fields).
  CsvStep next(InputRow* row, InputError* error);
  // Reads the rest of the file without its rows: kEnd when it holds no
  // refusal, else as next().
  CsvStep finish(InputError* error);
  // How many bytes of the file were read so far.
  size_t bytes_read() const { return bytes_read_; }

 private:
  struct ReadyRow {
    size_t line = 0;
    std::vector<std::string> values;
  };
  static void field_done(void* data, size_t length, void* self);
  static void row_done(int, void* self);
  bool fill();                           // reads a block when the current one is used up
  CsvStep feed_line(InputError* error);  // feeds up to the end of a line or of the block
  // Cuts a plain line (ending in its line feed) into the fields of one row
  // without the parser, as the parser would; false for any other line.
  bool split_plain_line(const char* line, size_t size);

  CsvRead read_;
  void* context_;
  char delimiter_;
  char delimiter_in_use_ = ',';
  bool plain_delimiter_ = false;  // lines without quotes may be cut at it
  size_t block_size_;
  csv_parser parser_;
  bool parser_ready_ = false;
  std::string block_;
  size_t at_ = 0;  // in block_
  bool eof_ = false;
  bool finished_ = false;  // csv_fini called
  size_t bytes_read_ = 0;
  size_t line_ = 1;         // line being fed
  size_t line_column_ = 0;  // bytes of that line fed already
  size_t row_start_ = 1;    // where the row being read began
  size_t row_bytes_ = 0;    // bytes of that row fed so far
  size_t columns_ = 0;
  // The row being read, then the rows finished by the last piece fed.
  std::vector<std::string> fields_;
  size_t field_count_ = 0;
  size_t fields_line_ = 0;
  std::vector<ReadyRow> ready_;
  size_t ready_count_ = 0, ready_taken_ = 0;
  // A refusal found at the header or a row, reported when the rest of the
  // file holds no syntax error.
  bool refused_ = false;
  InputError refusal_;
};
