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
// value, or none (a JSON null or a key the object lacks).
struct InputRow {
  size_t line = 0;  // 1-based line of the file where the row starts
  std::vector<std::string> values;
  std::vector<bool> present;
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

// Parses `text`. CSV: the first line names the columns, every later row
// must have as many fields; quoted fields may hold commas, quotes ("") and
// line breaks; spaces are part of the value. JSON: an array of objects,
// or an object whose "results" member is that array; JSON Lines: one
// object per non-empty line. Member values must be strings, numbers or
// null. False with *error at the first thing that cannot be read.
bool parse_input(const std::string& text, DataFormat format, InputTable* table, InputError* error);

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
