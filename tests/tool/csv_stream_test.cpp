// The CSV file read as it goes gives what the whole-file reading gives:
// the same columns, rows and line numbers, and the same first refusal,
// whatever the size of the blocks and of the reads.
#include "tool/csv_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tool/formats.h"

namespace {

// A file in memory that gives at most `most` bytes a read.
struct MemoryFile {
  std::string text;
  size_t at = 0;
  // Must be above 0: with 0 each read gives no bytes, which the caller takes for the end of the
  // file.
  size_t most = 0;
  bool fail_at_end = false;  // a read error instead of the end
};

// The read callback handed to CsvStream, with a MemoryFile as its context. It returns the number
// of bytes copied, 0 at the end, or -1 there when fail_at_end is set.
long read_memory(void* context, char* buffer, size_t size) {
  auto* file = static_cast<MemoryFile*>(context);
  // `at` grows only by what was copied, so it stays within the text and the subtraction cannot
  // wrap. With 12 bytes of text, `at` 10 and `most` 5, a request for 64 gives 2.
  size_t n = std::min({size, file->text.size() - file->at, file->most});
  // The failure comes only once nothing is left, so all bytes before it have been delivered first.
  if (n == 0 && file->fail_at_end) return -1;
  std::memcpy(buffer, file->text.data() + file->at, n);
  file->at += n;
  return long(n);
}

// What a reading gave: the columns and rows, or the refusal.
struct Reading {
  bool ok = false;
  std::vector<std::string> columns;
  std::vector<std::pair<size_t, std::vector<std::string>>> rows;
  InputError error;
};

// The reference reading, which the tests compare with streamed(). On a refusal it returns before
// copying anything, so columns and rows stay empty and only the error counts.
Reading whole(const std::string& text, char delimiter) {
  Reading r;
  InputTable table;
  InputOptions options;
  options.delimiter = delimiter;
  options.lists = true;
  r.ok = parse_input(text, DataFormat::kCsv, options, &table, &r.error);
  if (!r.ok) return r;
  r.columns = table.columns;
  for (const InputRow& row : table.rows) r.rows.push_back({row.line, row.values});
  return r;
}

// Drives the stream in the order it needs: start() once for the columns, then next() until it
// gives something other than a row. The result has the same shape as that of whole(), so the two
// compare field by field.
Reading streamed(const std::string& text, char delimiter, size_t block, size_t most) {
  Reading r;
  MemoryFile file{text, 0, most, false};
  CsvStream stream(read_memory, &file, delimiter, block);
  CsvStep step = stream.start(&r.columns, &r.error);
  // A header read well is answered with kRow even when no row follows it; the end then comes from
  // next(). For these texts kBad is the one other answer expected here.
  if (step != CsvStep::kRow) {
    EXPECT_EQ(step, CsvStep::kBad);
    r.columns.clear();
    return r;
  }
  InputRow row;
  // `step` keeps the answer that ended the loop, and that decides below between a full reading and
  // a refusal.
  while ((step = stream.next(&row, &r.error)) == CsvStep::kRow)
    r.rows.push_back({row.line, row.values});
  EXPECT_TRUE(step == CsvStep::kEnd || step == CsvStep::kBad);
  r.ok = step == CsvStep::kEnd;
  // Rows given before a bad line have been collected already. They are dropped because whole()
  // gives none for a refused text.
  if (!r.ok) {
    r.columns.clear();
    r.rows.clear();
  }
  return r;
}

struct Case {
  const char* what;
  std::string text;
  // With 0 no separator is given, as in the semicolon and tab cases. The "given separator" case
  // passes ';' because its header holds both a semicolon and a comma.
  char delimiter = 0;
};

TEST(CsvStream, GivesTheRowsAndTheRefusalsOfTheWholeFileReading) {
  // Longer than each of the small block sizes below: at 64 bytes a block, this one field runs over
  // about 11 blocks.
  std::string long_field(700, 'x');
  const Case cases[] = {
      {"plain", "a,b\n1,2\n3,4\n"},
      {"no line break at the end", "a,b\n1,2\n3,4"},
      {"header only", "a,b\n"},
      {"header only, no line break", "a,b"},
      {"CRLF", "a,b\r\n1,2\r\n3,4\r\n"},
      {"CR alone ends rows", "a,b\r1,2\r3,4\r"},
      {"quoted line breaks", "a,b\n\"x\ny\nz\",2\n3,\"4\r\n5\"\n6,7\n"},
      {"quotes and separators in quotes", "a,b\n\"x,\"\"y\"\"\",\"\"\n,\n"},
      {"spaces kept", "a , b\n 1 , 2 \n"},
      {"byte-order mark, semicolons", "\xEF\xBB\xBFq;a\n1;2\n"},
      {"tabs", "q\ta\tb\n1\t2\t3\n"},
      {"given separator", "q;a,b\n1;2,3\n", ';'},
      {"quoted header over two lines", "\"a\nb\",c\n1,2\n"},
      {"long lines", "a,b\n" + long_field + ",1\n2," + long_field + "\n"},
      {"empty lines between rows", "a\n1\n\n2\n"},
      {"empty file", ""},
      {"byte-order mark alone", "\xEF\xBB\xBF"},
      {"blank lines only", "\n\n"},
      {"a quote inside a field", "a,b\n1,2\n3,x\"y\n"},
      {"text after a closing quote", "a,b\n1,\"2\"3\n"},
      {"a syntax error deep in a long line", "a,b\n" + long_field + ",x\"y\n"},
      {"a quoted field left open", "a,b\n1,\"open\n2,3\n"},
      {"a quoted header left open", "\"a,b\n"},
      {"too few fields", "a,b\n1,2\n3\n4,5\n"},
      {"too many fields", "a,b\n1,2,3\n"},
      {"too few fields, then a syntax error", "a,b\n1\n2,\"x\"y\n"},
      {"a column without a name", "a,,b\n1,2,3\n"},
      {"a column named twice", "a,b,a\n1,2,3\n"},
      {"a column named twice, then a syntax error", "a,a\n1,2\n3,x\"\n"},
      {"a column named twice, then too few fields", "a,a\n1\n"},
  };
  for (const Case& c : cases) {
    Reading expected = whole(c.text, c.delimiter);
    // The tiny sizes put a block's edge inside a CRLF, a doubled quote or the three-byte
    // byte-order mark, at one place or another; the last is the size the header itself names.
    for (size_t block : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), kCsvBlockSize}) {
      // Reads of 1 or 5 bytes return less than a larger block has room for, so a short read must
      // not pass for the end. The last limit is above the length of every case.
      for (size_t most : {size_t(1), size_t(5), size_t(1) << 20}) {
        SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block) +
                     ", reads of at most " + std::to_string(most));
        Reading got = streamed(c.text, c.delimiter, block, most);
        EXPECT_EQ(got.ok, expected.ok);
        EXPECT_EQ(got.columns, expected.columns);
        EXPECT_EQ(got.rows, expected.rows);
        if (!expected.ok) {
          EXPECT_EQ(got.error.line, expected.error.line);
          EXPECT_EQ(got.error.what, expected.error.what);
        }
      }
    }
  }
}

// Lines without quotes are cut at their separators without the parser;
// files mixing them with quoted fields, carriage returns, empty lines and
// broken quotes still read as the whole-file reading reads them.
TEST(CsvStream, PlainLinesReadAsTheParserReadsThem) {
  // The order matters: the first four pieces are the plain ones, and the loop below picks them
  // alone with rng() % 4. New pieces that need the parser belong after them.
  const char* const pieces[] = {"x",        "yz",   " ",      "",
                                "\xC3\xA9", "\r",   "\"q\"",  "\"a,\nb\"\"c\"",
                                "\"\"",     "x\"y", "\"o\"p", "\t"};
  // The fixed seed gives the same files on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (int file = 0; file < 600; ++file) {
    const char delimiter = ",;\t"[file % 3];
    std::string text = std::string("q") + delimiter + "a" + delimiter + "b\n";
    // Up to 11 lines of 1 to 4 fields under a header of 3, so many files are refused for their
    // field count and the errors get compared as well as the rows.
    for (int line = int(rng() % 12); line > 0; --line) {
      for (int field = int(rng() % 4); field >= 0; --field) {
        // Mostly plain fields, now and then one of the others.
        text += rng() % 6 ? pieces[rng() % 4] : pieces[rng() % std::size(pieces)];
        if (field > 0) text += delimiter;
      }
      // Four lines in five end in a line feed, one in ten in CRLF and one in ten with an empty
      // line after it.
      text += rng() % 5 ? "\n" : rng() % 2 ? "\r\n" : "\n\n";
    }
    // The header keeps the text from being empty here. After a CRLF this leaves a lone carriage
    // return at the end.
    if (rng() % 4 == 0) text.pop_back();  // no line break at the end
    Reading expected = whole(text, 0);
    for (size_t block : {size_t(3), size_t(64), kCsvBlockSize}) {
      SCOPED_TRACE(testing::PrintToString(text) + ", blocks of " + std::to_string(block));
      Reading got = streamed(text, 0, block, size_t(1) << 20);
      ASSERT_EQ(got.ok, expected.ok);
      ASSERT_EQ(got.columns, expected.columns);
      ASSERT_EQ(got.rows, expected.rows);
      if (!expected.ok) {
        ASSERT_EQ(got.error.line, expected.error.line);
        ASSERT_EQ(got.error.what, expected.error.what);
      }
    }
  }
}

TEST(CsvStream, SaysWhenTheFileCannotBeReadOrIsUtf16) {
  // The error strikes before the header, just after it, and inside the third line, where "3" alone
  // must not be reported as a row with too few fields.
  for (size_t cut : {size_t(0), size_t(4), size_t(9)}) {
    SCOPED_TRACE("a read error after " + std::to_string(cut) + " bytes");
    MemoryFile file{std::string("a,b\n1,2\n3,4\n").substr(0, cut), 0, 1 << 20, true};
    CsvStream stream(read_memory, &file, 0, 4);
    std::vector<std::string> columns;
    InputError error;
    CsvStep step = stream.start(&columns, &error);
    InputRow row;
    while (step == CsvStep::kRow) step = stream.next(&row, &error);
    // The loop stops at the first answer that is not a row, so this holds whether start() or
    // next() met the error.
    EXPECT_EQ(step, CsvStep::kReadFailed);
  }
  for (const char* mark : {"\xFF\xFE", "\xFE\xFF"}) {
    // The text holds zero bytes, so its length of 8 is given; without it the string would end
    // after the "a".
    MemoryFile file{std::string(mark, 2) + std::string("a\0,\0b\0\n\0", 8), 0, 1 << 20, false};
    // Blocks of one byte split the two-byte mark, which must still be recognised.
    CsvStream stream(read_memory, &file, 0, 1);
    std::vector<std::string> columns;
    InputError error;
    EXPECT_EQ(stream.start(&columns, &error), CsvStep::kUtf16);
  }
}

}  // namespace
