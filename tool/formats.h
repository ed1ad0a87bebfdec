// The file formats the data-file tool reads and writes: CSV (a header line
// of column names, RFC 4180 quoting), a JSON array of objects, and JSON
// Lines (one object a line). Texts are kept as the bytes of the file; the
// conversion to the tables' code page is the caller's.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class DataFormat { kCsv, kJson, kJsonl };

// "csv", "json" or "jsonl"; false for anything else.
bool parse_format_name(const std::string& name, DataFormat* format);
// The format a file name's extension suggests (.json, .jsonl / .ndjson, else CSV).
DataFormat format_of_file(const std::string& path);

// One row of an input file: where it starts, and for each column its
// value, or none (a JSON null or a key the object lacks). A JSON array of
// texts and numbers (read only with InputOptions::lists) is in `lists`,
// its column present with an empty value.
struct InputRow {
  size_t line = 0;  // 1-based line of the file where the row starts
  std::vector<std::string> values;
  std::vector<bool> present;
  std::vector<std::vector<std::string>> lists;
};

struct InputTable {
  std::vector<std::string> columns;  // in order of first appearance
  std::vector<InputRow> rows;
  // The JSON document was an object with a "results" array (the shape of
  // published question sets).
  bool results_shape = false;
};

// A refusal: the line (0 when it concerns the whole file) and the reason.
struct InputError {
  size_t line = 0;
  std::string what;
};

// How to read an input file.
struct InputOptions {
  // The CSV field separator; 0: the one of ',', ';' and tab that the
  // header line holds most of (outside quotes), ',' when it holds none.
  char delimiter = 0;
  // JSON arrays of texts and numbers are read into InputRow::lists, true
  // and false as the texts "True" and "False"; without it they are
  // refused.
  bool lists = false;
  // The texts are code page 437 bytes, not UTF-8 (a --raw export): JSON is
  // read with every byte as one character.
  bool raw = false;
};

// Parses `text`. A UTF-8 byte-order mark is skipped; a UTF-16 file (its
// byte-order mark) is read as the same text in UTF-8. CSV: the first line
// names the columns, every later row must have as many fields; quoted
// fields may hold the separator, quotes ("") and line breaks; spaces are
// part of the value. JSON: an array of objects, or an object whose
// "results" member is that array; JSON Lines: one object per non-empty
// line (no line at all is no row). Member values must be strings, numbers
// or null. False with *error at the first thing that cannot be read.
bool parse_input(const std::string& text, DataFormat format, const InputOptions& options,
                 InputTable* table, InputError* error);
inline bool parse_input(const std::string& text, DataFormat format, InputTable* table,
                        InputError* error) {
  return parse_input(text, format, InputOptions{}, table, error);
}

// What is wrong with a CSV header's column names: "" when nothing, else
// the first column without a name or the first name given twice.
std::string column_names_fault(const std::vector<std::string>& columns);

// Converts a UTF-16 text with its byte-order mark (either byte order) to
// UTF-8. False with *why for a character cut short or a lone surrogate.
bool utf16_to_utf8(const std::string& text, std::string* utf8, std::string* why);

// Writers of records (already converted to the output's text).
class RecordWriter {
 public:
  RecordWriter(std::FILE* out, DataFormat format, const std::vector<std::string>& columns);
  void row(const std::vector<std::string>& values);
  // Ends the output (the closing bracket of a JSON array).
  void finish();

 private:
  std::FILE* out_;
  DataFormat format_;
  std::vector<std::string> columns_;
  size_t rows_ = 0;
};

// A JSON string literal of `text` (its bytes kept as they are, only
// quotes, backslashes and control characters escaped).
std::string json_quote(const std::string& text);
// A CSV field: quoted when it holds a comma, a quote, a line break or
// spaces at either end.
std::string csv_field(const std::string& text);
