/*
 * Pulls a CSV file in blocks through the caller's read function and feeds it on line by line,
 * either to a direct cut at the separators or to libcsv. Both routes end in field_done and
 * row_done, which queue finished rows in ready_ for next() to hand out. start() has to come first:
 * it reads the header, settles the separator and sets up the parser that the later calls use. A
 * bad header or a wrong field count is only remembered in refused_ and reported at the end of the
 * file, so that a syntax error further on wins.
 */
#include "tool/csv_stream.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

int csv_no_space(unsigned char) {
  return 0;
}

// A comma wins every tie and a tab wins a tie with semicolons: "a;b;c,d" has two semicolons
// against one comma and gives ';', while "a;b,c" gives ','. A doubled quote flips the quoted state
// twice and so leaves it as it was.
char csv_header_delimiter(const std::string& header) {
  size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (tabs > commas && tabs >= semicolons) return '\t';
  if (semicolons > commas) return ';';
  return ',';
}

CsvStream::CsvStream(CsvRead read, void* context, char delimiter, size_t block_size)
    : read_(read), context_(context), delimiter_(delimiter), block_size_(block_size) {
  // A read of zero bytes would return 0, which fill() and start() take for the end of the file.
  if (block_size_ == 0) block_size_ = 1;
}

CsvStream::~CsvStream() {
  // csv_init runs only in start(), so until then parser_ holds nothing that csv_free could be
  // given.
  if (parser_ready_) csv_free(&parser_);
}

void CsvStream::field_done(void* data, size_t length, void* self_ptr) {
  auto* self = static_cast<CsvStream*>(self_ptr);
  // A quoted field can span lines, so the row is reported under the line where it began, not under
  // the one where it ends.
  if (self->field_count_ == 0) self->fields_line_ = self->row_start_;
  const char* text = static_cast<const char*>(data);
  size_t n = text ? length : 0;
  // Slots left from an earlier row are overwritten to reuse their memory; only the first
  // field_count_ of them belong to this row.
  if (self->field_count_ < self->fields_.size())
    self->fields_[self->field_count_].assign(text ? text : "", n);
  else
    self->fields_.emplace_back(text ? text : "", n);
  ++self->field_count_;
}

void CsvStream::row_done(int, void* self_ptr) {
  auto* self = static_cast<CsvStream*>(self_ptr);
  if (self->ready_count_ == self->ready_.size()) self->ready_.emplace_back();
  ReadyRow& row = self->ready_[self->ready_count_++];
  // Drops leftover strings of a longer earlier row: with five slots and three fields, two go.
  // Without this the row would carry stale values into the field count check.
  self->fields_.resize(self->field_count_);
  row.line = self->fields_line_;
  // The swap hands the slot's old strings to fields_, where the count of 0 below marks them as
  // free for reuse.
  row.values.swap(self->fields_);
  self->field_count_ = 0;
}

bool CsvStream::fill() {
  // Unread bytes must not be overwritten, and once the end was seen the read function is not
  // called again.
  if (at_ < block_.size() || eof_) return true;
  block_.resize(block_size_);
  long got = read_(context_, block_.data(), block_size_);
  if (got < 0) {
    block_.clear();
    at_ = 0;
    return false;
  }
  block_.resize(size_t(got));
  at_ = 0;
  bytes_read_ += size_t(got);
  if (got == 0) eof_ = true;
  return true;
}

bool CsvStream::split_plain_line(const char* line, size_t size) {
  // A whole line, at the start of a row, without quotes and without a
  // carriage return but the one before its line feed: the parser would
  // only cut it at the separators (an empty one is no row) and be back
  // where it began.
  if (!plain_delimiter_ || std::memchr(line, '"', size) != nullptr) return false;
  // size counts the line feed, so it is at least 1: "a,b\r\n" has size 5 and leaves a length of 3.
  size_t length = size - 1;
  if (length > 0 && line[length - 1] == '\r') --length;
  if (std::memchr(line, '\r', length) != nullptr) return false;
  // The blank line is used up although no row was queued; callers look at the queue, not at this
  // result, to learn whether a row came.
  if (length == 0) return true;
  const char* end = line + length;
  // The loop ends only after a field with no separator behind it, so "a,,b" gives three fields and
  // "a," gives two, the last one empty.
  for (const char* field = line;;) {
    const void* found = std::memchr(field, delimiter_in_use_, size_t(end - field));
    const char* field_end = found ? static_cast<const char*>(found) : end;
    field_done(const_cast<char*>(field), size_t(field_end - field), this);
    if (found == nullptr) break;
    field = field_end + 1;
  }
  row_done('\n', this);
  return true;
}

// kRow here means that the piece was taken in, not that a row is complete: a quoted line break or
// the end of a block leaves the row open in the parser.
CsvStep CsvStream::feed_line(InputError* error) {
  const char* begin = block_.data() + at_;
  size_t left = block_.size() - at_;
  const void* newline = std::memchr(begin, '\n', left);
  size_t size = newline ? size_t(static_cast<const char*>(newline) - begin) + 1 : left;
  if (parser_.pstate == 0) {  // no row begun yet
    row_start_ = line_;
    row_bytes_ = 0;
  }
  // Counts across blocks and quoted line breaks until the next row begins, and is checked before
  // the parser sees the piece, which bounds its field buffer.
  if ((row_bytes_ += size) > kCsvMostRowBytes) {
    *error = {row_start_, "row longer than " + std::to_string(kCsvMostRowBytes >> 20) +
                              " MiB (is it a CSV file?)"};
    return CsvStep::kBad;
  }
  // The shortcut needs the whole line in this block and nothing pending in the parser; the tail of
  // a line begun in the last block must go to csv_parse.
  if (newline != nullptr && parser_.pstate == 0 && split_plain_line(begin, size)) {
    at_ += size;
    ++line_;
    line_column_ = 0;
    return CsvStep::kRow;
  }
  csv_grow_geometrically(&parser_);
  size_t fed = csv_parse(&parser_, begin, size, field_done, row_done, this);
  // csv_parse stops short on an error. With 100 bytes of the line fed from an earlier block and 4
  // accepted here, the message names column 105.
  if (fed != size) {
    *error = {line_, "column " + std::to_string(line_column_ + fed + 1) + ": " +
                         std::string(csv_strerror(csv_error(&parser_))) +
                         " (a quote inside an unquoted field, or text after a closing quote)"};
    return CsvStep::kBad;
  }
  at_ += size;
  // Line feeds inside quotes count too, so line_ follows the lines of the file while row_start_
  // stays at the row's first.
  if (newline) {
    ++line_;
    line_column_ = 0;
  } else {
    line_column_ += size;
  }
  return CsvStep::kRow;
}

CsvStep CsvStream::start(std::vector<std::string>* columns, InputError* error) {
  // The header line whole (up to its first line break outside quotes),
  // for the separator and the byte-order marks.
  bool quoted = false, header_done = false;
  size_t scanned = 0;
  while (!header_done) {
    size_t had = block_.size();
    block_.resize(had + block_size_);
    long got = read_(context_, block_.data() + had, block_size_);
    if (got < 0) return CsvStep::kReadFailed;
    block_.resize(had + size_t(got));
    bytes_read_ += size_t(got);
    if (got == 0) {
      eof_ = true;
      break;
    }
    if (scanned == 0 && block_.size() < 3 && !eof_) continue;  // the marks need 3 bytes
    // scanned and quoted carry over from block to block, so each byte is looked at once and a
    // quoted line break does not end the header.
    for (; scanned < block_.size() && !header_done; ++scanned) {
      char c = block_[scanned];
      if (c == '"') quoted = !quoted;
      if (!quoted && c == '\n') header_done = true;
    }
    if (!header_done && block_.size() > kCsvMostRowBytes) {
      *error = {1, "header line longer than " + std::to_string(kCsvMostRowBytes >> 20) +
                       " MiB (is it a CSV file?)"};
      return CsvStep::kBad;
    }
  }
  if (block_.compare(0, 2, "\xFF\xFE") == 0 || block_.compare(0, 2, "\xFE\xFF") == 0)
    return CsvStep::kUtf16;
  if (block_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;  // a byte-order mark
  // The two flags make misplaced quotes an error of csv_parse and an unclosed quoted field an
  // error of csv_fini.
  if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    *error = {0, "out of memory"};
    return CsvStep::kBad;
  }
  parser_ready_ = true;
  csv_set_space_func(&parser_, csv_no_space);
  // The block may hold rows after the header, but the count stops at the first line feed outside
  // quotes.
  delimiter_in_use_ = delimiter_ ? delimiter_ : csv_header_delimiter(block_.substr(at_));
  csv_set_delim(&parser_, static_cast<unsigned char>(delimiter_in_use_));
  // With a quote or a line break as separator, split_plain_line would cut differently from the
  // parser, so it is switched off.
  plain_delimiter_ =
      delimiter_in_use_ != '"' && delimiter_in_use_ != '\r' && delimiter_in_use_ != '\n';

  CsvStep step = CsvStep::kEnd;
  // The header is the first row; the checks of the columns wait for a
  // syntax error the rest of the file may hold, as parse_input's do.
  columns_ = 0;
  // Blank lines queue no row, so those before the header are passed over here.
  while (ready_taken_ == ready_count_) {
    if (at_ < block_.size()) {
      if ((step = feed_line(error)) != CsvStep::kRow) return step;
    } else if (eof_) {
      break;
    } else if (!fill()) {
      return CsvStep::kReadFailed;
    }
  }
  if (ready_taken_ == ready_count_) {
    // No line break after the header: it ends with the file, if at all.
    finished_ = true;
    if (csv_fini(&parser_, field_done, row_done, this) != 0) {
      *error = {row_start_, "a quoted field is not closed before the end of the file"};
      return CsvStep::kBad;
    }
    if (ready_taken_ == ready_count_) {
      *error = {0, "empty file: no header line with the column names"};
      return CsvStep::kBad;
    }
  }
  // Lone carriage returns can end several rows in one piece; those after the header stay queued
  // for next().
  ReadyRow& row = ready_[ready_taken_++];
  *columns = row.values;
  columns_ = columns->size();
  // The names seen so far, in a set: a header of many columns is checked
  // in time linear in its length.
  std::unordered_set<std::string_view> names;
  names.reserve(columns->size());
  for (size_t i = 0; i < columns->size() && !refused_; ++i) {
    if ((*columns)[i].empty()) {
      refused_ = true;
      refusal_ = {row.line, "column " + std::to_string(i + 1) + " has no name"};
    } else if (!names.insert((*columns)[i]).second) {
      refused_ = true;
      refusal_ = {row.line, "column " + (*columns)[i] + " named twice"};
    }
  }
  // Reads on to the end: finish() gives a later syntax or read error if there is one, else
  // refusal_.
  if (refused_) return finish(error);
  return CsvStep::kRow;
}

CsvStep CsvStream::next(InputRow* row, InputError* error) {
  for (;;) {
    while (ready_taken_ < ready_count_) {
      ReadyRow& ready = ready_[ready_taken_++];
      // After a refusal the rows are parsed only to find syntax errors, and the first refusal
      // stays the one reported.
      if (refused_) continue;
      if (ready.values.size() != columns_) {
        refused_ = true;
        refusal_ = {ready.line, "row has " + std::to_string(ready.values.size()) +
                                    " fields, the header " + std::to_string(columns_)};
        continue;
      }
      row->line = ready.line;
      // The caller's old strings go back into the slot, to be filled again by a later row.
      row->values.swap(ready.values);
      return CsvStep::kRow;
    }
    // Only the counters go back to zero; the slots keep their strings.
    ready_taken_ = ready_count_ = 0;
    if (at_ < block_.size()) {
      CsvStep step = feed_line(error);
      if (step != CsvStep::kRow) return step;
      continue;
    }
    if (!eof_) {
      if (!fill()) return CsvStep::kReadFailed;
      continue;
    }
    if (!finished_) {
      // Set first so that csv_fini runs once. It may queue a last row that had no line break,
      // hence another turn of the loop.
      finished_ = true;
      if (csv_fini(&parser_, field_done, row_done, this) != 0) {
        *error = {row_start_, "a quoted field is not closed before the end of the file"};
        return CsvStep::kBad;
      }
      continue;
    }
    if (refused_) {
      *error = refusal_;
      return CsvStep::kBad;
    }
    return CsvStep::kEnd;
  }
}

CsvStep CsvStream::finish(InputError* error) {
  if (!parser_ready_) return CsvStep::kEnd;
  InputRow skipped;
  CsvStep step;
  while ((step = next(&skipped, error)) == CsvStep::kRow) {
  }
  return step;
}
