/*
 * Turns CSV, JSON and JSON Lines text into one InputTable and writes records back out in the same
 * three formats. parse_input is the way in: it brings UTF-16 or raw code page bytes to a text the
 * parsers accept, then hands it to one parser by format. The CSV parser collects rows through
 * callbacks and takes the first as the header, while both JSON parsers pass each object to
 * add_object, which widens the table as new names turn up. The parsers keep each row's values,
 * present and lists as long as columns, and stop at the first error. RecordWriter goes the other
 * way, and its constructor, row and finish must run in that order to give a complete JSON array.
 */
#include "tool/formats.h"

#include <csv.h>
#include <strings.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

#include "tool/csv_stream.h"

using nlohmann::json;

// The match is case-sensitive, and *format is left untouched when the name is unknown.
bool parse_format_name(const std::string& name, DataFormat* format) {
  if (name == "csv")
    *format = DataFormat::kCsv;
  else if (name == "json")
    *format = DataFormat::kJson;
  else if (name == "jsonl")
    *format = DataFormat::kJsonl;
  else
    return false;
  return true;
}

std::string column_names_fault(const std::vector<std::string>& columns) {
  // The views point into columns, which outlives the set and is not changed here.
  std::unordered_set<std::string_view> seen;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].empty()) return "column " + std::to_string(i + 1) + " has no name";
    if (!seen.insert(columns[i]).second) return "column " + columns[i] + " named twice";
  }
  return "";
}

DataFormat format_of_file(const std::string& path) {
  // The last dot of the whole path is taken, so for "a.json/list" the extension is "json/list",
  // which matches nothing and falls to CSV.
  size_t dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  if (strcasecmp(ext.c_str(), "json") == 0) return DataFormat::kJson;
  if (strcasecmp(ext.c_str(), "jsonl") == 0 || strcasecmp(ext.c_str(), "ndjson") == 0)
    return DataFormat::kJsonl;
  return DataFormat::kCsv;
}

namespace {

// ---- CSV -------------------------------------------------------------

struct CsvState {
  size_t line = 1;       // line being fed
  // Stays behind line while a quoted field runs over several lines, so that errors and rows name
  // the line where the row began.
  size_t row_start = 1;  // line where the row being read began
  std::vector<std::string> row;
  // Start line of the row in `row`, fixed when its first field arrives.
  size_t row_line = 0;
  std::vector<std::pair<size_t, std::vector<std::string>>> rows;
};

// libcsv calls this at the end of each field. An empty `row` means this is the first field of a
// new row, the moment to note its line.
void csv_field_done(void* data, size_t length, void* state_ptr) {
  auto* state = static_cast<CsvState*>(state_ptr);
  std::string value(static_cast<const char*>(data), data ? length : 0);
  if (state->row.empty()) state->row_line = state->row_start;
  state->row.push_back(std::move(value));
}

void csv_row_done(int, void* state_ptr) {
  auto* state = static_cast<CsvState*>(state_ptr);
  state->rows.push_back({state->row_line, std::move(state->row)});
  // A moved-from vector has no promised content, and csv_field_done relies on `row` being empty to
  // recognise a new row.
  state->row.clear();
}

bool parse_csv(const std::string& text, char delimiter, InputTable* table, InputError* error) {
  csv_parser parser;
  // CSV_STRICT makes csv_parse stop at a misplaced quote, and CSV_STRICT_FINI makes csv_fini fail
  // on a quoted field left open. Without them libcsv would accept both.
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    *error = {0, "out of memory"};
    return false;
  }
  // By default libcsv strips spaces and tabs around unquoted fields, but here they are part of the
  // value.
  csv_set_space_func(&parser, csv_no_space);
  csv_set_delim(&parser,
                static_cast<unsigned char>(delimiter ? delimiter : csv_header_delimiter(text)));
  CsvState state;
  size_t at = 0;
  bool ok = true;
  // The text is fed one line at a time, so that the parser's state can be looked at before each
  // line and an error can be placed in its line.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (parser.pstate == 0) state.row_start = state.line;  // no row begun yet
    csv_grow_geometrically(&parser);
    size_t fed =
        csv_parse(&parser, text.data() + at, end - at, csv_field_done, csv_row_done, &state);
    // A short count means the parser stopped at that offset. For the line a"b it stops at offset
    // 1, reported as column 2, counted in bytes.
    if (fed != end - at) {
      *error = {state.line,
                "column " + std::to_string(fed + 1) + ": " +
                    std::string(csv_strerror(csv_error(&parser))) +
                    " (a quote inside an unquoted field, or text after a closing quote)"};
      ok = false;
      break;
    }
    if (end > at && text[end - 1] == '\n') ++state.line;
    at = end;
  }
  // csv_fini also delivers the last row when the text does not end in a line break, so it needs
  // the same callbacks.
  if (ok && csv_fini(&parser, csv_field_done, csv_row_done, &state) != 0) {
    *error = {state.row_start, "a quoted field is not closed before the end of the file"};
    ok = false;
  }
  csv_free(&parser);
  if (!ok) return false;
  if (state.rows.empty()) {
    *error = {0, "empty file: no header line with the column names"};
    return false;
  }
  table->columns = state.rows[0].second;
  if (std::string why = column_names_fault(table->columns); !why.empty()) {
    *error = {state.rows[0].first, why};
    return false;
  }
  for (size_t r = 1; r < state.rows.size(); ++r) {
    auto& [line, values] = state.rows[r];
    if (values.size() != table->columns.size()) {
      *error = {line, "row has " + std::to_string(values.size()) + " fields, the header " +
                          std::to_string(table->columns.size())};
      return false;
    }
    InputRow row;
    row.line = line;
    row.values = std::move(values);
    // CSV has no way to say "no value": an empty field is present with an empty text.
    row.present.assign(row.values.size(), true);
    // Left empty for CSV, but sized like values so that one column index fits all three vectors.
    row.lists.resize(row.values.size());
    table->rows.push_back(std::move(row));
  }
  return true;
}

// ---- JSON ------------------------------------------------------------

// Collects the message of the first parse error (which names the line
// and column) without exceptions.
struct ErrorSax : nlohmann::json_sax<json> {
  // Stays empty unless parse_error is called. The other handlers return true only to let the parse
  // go on.
  std::string message;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    message = ex.what();
    // The library's text opens with a tag such as "[json.exception.parse_error.101] ". Cutting
    // after "] " leaves the part that names line and column.
    size_t close = message.find("] ");
    if (close != std::string::npos) message = message.substr(close + 2);
    return false;
  }
};

// Parsing with exceptions off marks a failure only by a discarded value, without a reason. The
// text is therefore parsed a second time through ErrorSax, on failure alone, to get the message.
bool parse_json_text(const std::string& text, json* doc, std::string* why) {
  *doc = json::parse(text, nullptr, false);
  if (!doc->is_discarded()) return true;
  ErrorSax sax;
  json::sax_parse(text, &sax);
  *why = sax.message.empty() ? "not valid JSON" : sax.message;
  return false;
}

// Lines where each object at nesting depth `depth` starts, in order.
std::vector<size_t> object_lines(const std::string& text, int depth) {
  // The parsed document keeps no positions, so the text is scanned again. With depth 1, in an
  // array whose item is {"a": {}}, the outer brace is met at level 1 and recorded, the inner one
  // at level 2 and passed over.
  std::vector<size_t> lines;
  size_t line = 1;
  int level = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') ++line;
    // Brackets inside strings must not change the level. A backslash skips the character after it,
    // so an escaped quote does not end the string.
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '{' || c == '[') {
      if (c == '{' && level == depth) lines.push_back(line);
      ++level;
    } else if (c == '}' || c == ']') {
      --level;
    }
  }
  return lines;
}

// The text of a JSON value that is a string or a number; false for
// anything else.
bool scalar_text(const json& v, std::string* text) {
  // A string is taken without its quotes. A number is written anew from its parsed value, so 1.50
  // in the file becomes "1.5".
  if (v.is_string())
    *text = v.get_ref<const std::string&>();
  else if (v.is_number())
    *text = v.dump();
  else
    return false;
  return true;
}

// Adds one object as a row. column_of maps a name to its index in table->columns, so the same map
// must be passed for all rows of one table.
bool add_object(const json& object, size_t line, InputTable* table,
                std::map<std::string, size_t>* column_of, InputError* error, bool lists) {
  if (!object.is_object()) {
    *error = {line, "an item is not a JSON object"};
    return false;
  }
  InputRow row;
  row.line = line;
  row.values.assign(table->columns.size(), "");
  row.present.assign(table->columns.size(), false);
  row.lists.resize(table->columns.size());
  // nlohmann's json keeps members sorted by name, so several new columns from one object are added
  // in that order.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const json& v = it.value();
    std::string value;
    std::vector<std::string> list;
    bool is_list = false;
    // Skipped before the column is looked up: a name whose value is null in every object never
    // becomes a column.
    if (v.is_null()) continue;
    if (scalar_text(v, &value)) {
    } else if (lists && v.is_boolean()) {
      value = v.get<bool>() ? "True" : "False";
    } else if (lists && v.is_array()) {
      is_list = true;
      // One item that is neither text nor number clears is_list for good, and the whole member is
      // dropped. An empty array stays a list with no items.
      for (const json& item : v) {
        std::string text;
        is_list = is_list && scalar_text(item, &text);
        list.push_back(std::move(text));
      }
      if (!is_list) continue;  // a list of lists or objects is no column's
    } else if (lists) {
      continue;  // an object is no column's
    } else {
      *error = {line, "member \"" + it.key() + "\" is " +
                          (v.is_boolean() ? "true or false"
                           : v.is_array() ? "an array"
                                          : "an object") +
                          ", not a text or a number"};
      return false;
    }
    // emplace leaves a known name's index alone and gives a new one the next free index. With
    // columns q and a, a new name c gets 2.
    auto [pos, added] = column_of->emplace(it.key(), table->columns.size());
    if (added) {
      table->columns.push_back(it.key());
      // Earlier rows and the current one grow by an absent cell, so that all rows stay as wide as
      // the column list.
      for (InputRow& r : table->rows) {
        r.values.emplace_back();
        r.present.push_back(false);
        r.lists.emplace_back();
      }
      row.values.emplace_back();
      row.present.push_back(false);
      row.lists.emplace_back();
    }
    // For a list the value is empty; present tells it from a missing member and lists holds the
    // items.
    row.values[pos->second] = value;
    row.present[pos->second] = true;
    if (is_list) row.lists[pos->second] = std::move(list);
  }
  table->rows.push_back(std::move(row));
  return true;
}

bool parse_json(const std::string& text, bool lists, InputTable* table, InputError* error) {
  json doc;
  std::string why;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    *error = {0, "empty file"};
    return false;
  }
  // The line is given as 0 because the parser's message already names it.
  if (!parse_json_text(text, &doc, &why)) {
    *error = {0, why};
    return false;
  }
  const json* items = &doc;
  // Number of brackets open around an item: one for a bare array, two when the array sits inside
  // the outer object.
  int depth = 1;
  if (doc.is_object()) {
    auto results = doc.find("results");
    if (results == doc.end() || !results->is_array()) {
      *error = {1, "a JSON object without a \"results\" array: expected an array of objects"};
      return false;
    }
    items = &*results;
    // Set before the rows are read, because it also switches on lists and booleans below, even
    // when the caller did not ask for them.
    table->results_shape = true;
    depth = 2;
  } else if (!doc.is_array()) {
    *error = {1, "expected an array of objects"};
    return false;
  }
  std::vector<size_t> lines = object_lines(text, depth);
  std::map<std::string, size_t> column_of;
  size_t i = 0;
  for (const json& item : *items) {
    size_t line = i < lines.size() ? lines[i] : 0;
    if (!add_object(item, line, table, &column_of, error, lists || table->results_shape))
      return false;
    ++i;
  }
  return true;
}

// Parses each line as a document of its own. The parser's message counts lines from that piece, so
// error->line carries the line of the file.
bool parse_jsonl(const std::string& text, bool lists, InputTable* table, InputError* error) {
  std::map<std::string, size_t> column_of;
  size_t at = 0;
  size_t line = 1;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string one = text.substr(at, end - at);
    // Blank lines give no row but are still counted. The carriage return of a CRLF ending may
    // stay, as JSON takes it as white space.
    if (one.find_first_not_of(" \t\r") != std::string::npos) {
      json doc;
      std::string why;
      if (!parse_json_text(one, &doc, &why)) {
        *error = {line, why};
        return false;
      }
      if (!add_object(doc, line, table, &column_of, error, lists)) return false;
    }
    at = end + 1;
    ++line;
  }
  return true;
}

// Each byte of a code page 437 text as one character (U+0000 to U+00FF),
// in UTF-8, so that a JSON reader takes it; latin1_to_bytes undoes it.
std::string bytes_to_latin1(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      // Two bytes suffice up to U+00FF: byte 0xE1 becomes 0xC3 0xA1.
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The bytes back from bytes_to_latin1's text. A character above U+00FF (an
// escape such as \u263A in the file) cannot be a byte: false.
bool latin1_to_bytes(const std::string& text, std::string* bytes) {
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes->push_back(char(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      bytes->push_back(char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
    } else {
      return false;
    }
  }
  return true;
}

bool table_to_bytes(InputTable* table, InputError* error) {
  auto back = [&](std::string* text, size_t line) {
    std::string bytes;
    if (latin1_to_bytes(*text, &bytes)) {
      *text = std::move(bytes);
      return true;
    }
    *error = {line, "a character escape stands for more than one byte of the code page"};
    return false;
  };
  for (std::string& c : table->columns)
    if (!back(&c, 0)) return false;
  for (InputRow& row : table->rows) {
    for (std::string& v : row.values)
      if (!back(&v, row.line)) return false;
    for (std::vector<std::string>& list : row.lists)
      for (std::string& v : list)
        if (!back(&v, row.line)) return false;
  }
  return true;
}

}  // namespace

bool utf16_to_utf8(const std::string& text, std::string* utf8, std::string* why) {
  utf8->clear();
  // Only the first byte is looked at: the caller has checked the mark, and anything but 0xFE is
  // read as little-endian.
  bool big = text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFE;
  auto unit = [&](size_t at) -> char32_t {
    unsigned a = static_cast<unsigned char>(text[at]), b = static_cast<unsigned char>(text[at + 1]);
    return big ? (a << 8 | b) : (b << 8 | a);
  };
  // Must come before the loop, since unit reads two bytes and an odd length would take it past the
  // last one.
  if (text.size() % 2 != 0) {
    *why = "a UTF-16 file of an odd number of bytes";
    return false;
  }
  // Starts behind the two bytes of the mark.
  for (size_t at = 2; at < text.size(); at += 2) {
    char32_t ch = unit(at);
    if (ch >= 0xD800 && ch <= 0xDBFF && at + 3 < text.size()) {
      char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // A surrogate pair carries ten bits in each half: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. The second half is then skipped.
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    // A joined pair is at least 0x10000, so whatever is still in this range is a surrogate without
    // its partner.
    if (ch >= 0xD800 && ch <= 0xDFFF) {
      *why = "a UTF-16 file with a broken character at byte " + std::to_string(at + 1);
      return false;
    }
    if (ch < 0x80) {
      utf8->push_back(char(ch));
    } else if (ch < 0x800) {
      utf8->push_back(char(0xC0 | (ch >> 6)));
      utf8->push_back(char(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
      utf8->push_back(char(0xE0 | (ch >> 12)));
      utf8->push_back(char(0x80 | ((ch >> 6) & 0x3F)));
      utf8->push_back(char(0x80 | (ch & 0x3F)));
    } else {
      utf8->push_back(char(0xF0 | (ch >> 18)));
      utf8->push_back(char(0x80 | ((ch >> 12) & 0x3F)));
      utf8->push_back(char(0x80 | ((ch >> 6) & 0x3F)));
      utf8->push_back(char(0x80 | (ch & 0x3F)));
    }
  }
  return true;
}

bool parse_input(const std::string& input, DataFormat format, const InputOptions& options,
                 InputTable* table, InputError* error) {
  *table = {};
  std::string text;
  bool utf16 = input.compare(0, 2, "\xFF\xFE") == 0 || input.compare(0, 2, "\xFE\xFF") == 0;
  if (utf16) {
    if (options.raw) {
      *error = {0, "a UTF-16 file (its first bytes say so) cannot hold code page 437 bytes"};
      return false;
    }
    std::string why;
    if (!utf16_to_utf8(input, &text, &why)) {
      *error = {0, why};
      return false;
    }
  } else {
    text = input;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a byte-order mark
  }
  bool json_format = format != DataFormat::kCsv;
  // JSON must be valid UTF-8, which raw bytes above 0x7F need not be. The mark is removed first,
  // or it would be turned into three characters. CSV takes the bytes as they are.
  if (options.raw && json_format) text = bytes_to_latin1(text);
  bool ok = false;
  switch (format) {
    case DataFormat::kCsv:
      ok = parse_csv(text, options.delimiter, table, error);
      break;
    case DataFormat::kJson:
      ok = parse_json(text, options.lists, table, error);
      break;
    case DataFormat::kJsonl:
      ok = parse_jsonl(text, options.lists, table, error);
      break;
  }
  if (ok && options.raw && json_format) ok = table_to_bytes(table, error);
  return ok;
}

std::string json_quote(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up do not compare as less than 0x20 and get escaped.
  for (unsigned char c : text) {
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(char(c));
    }
  }
  return out + "\"";
}

std::string csv_field(const std::string& text) {
  // A tab at either end also calls for quotes, like a space, since some readers trim unquoted
  // fields.
  bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
               (!text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                  text.front() == '\t' || text.back() == '\t'));
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside is doubled: a "b" is written as "a ""b""".
    if (c == '"')
      out += "\"\"";
    else
      out.push_back(c);
  }
  return out + "\"";
}

// Writes the CSV header or the opening bracket at once, so even an output without rows has its
// start. The stream is kept but not closed here.
RecordWriter::RecordWriter(std::FILE* out, DataFormat format,
                           const std::vector<std::string>& columns)
    : out_(out), format_(format), columns_(columns) {
  if (format_ == DataFormat::kCsv) {
    std::string line;
    for (size_t i = 0; i < columns_.size(); ++i) line += (i ? "," : "") + csv_field(columns_[i]);
    std::fprintf(out_, "%s\r\n", line.c_str());
  } else if (format_ == DataFormat::kJson) {
    std::fputs("[", out_);
  }
}

void RecordWriter::row(const std::vector<std::string>& values) {
  std::string line;
  if (format_ == DataFormat::kCsv) {
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + csv_field(values[i]);
    line += "\r\n";
  } else {
    // The comma goes before each later object rather than after each one, because a row cannot
    // know whether another follows.
    line = format_ == DataFormat::kJson ? (rows_ ? ",\n  " : "\n  ") : "";
    line += "{";
    // Stops at the shorter of the two lists, so a surplus value without a column name is left out.
    for (size_t i = 0; i < values.size() && i < columns_.size(); ++i)
      line += (i ? ", " : "") + json_quote(columns_[i]) + ": " + json_quote(values[i]);
    line += "}";
    if (format_ == DataFormat::kJsonl) line += "\n";
  }
  // Written by length, so a NUL byte inside a value does not cut the line short.
  std::fwrite(line.data(), 1, line.size(), out_);
  ++rows_;
}

void RecordWriter::finish() {
  // Without rows the result is "[]" on one line. No destructor does this, so the caller must call
  // finish once after the last row.
  if (format_ == DataFormat::kJson) std::fputs(rows_ ? "\n]\n" : "]\n", out_);
  std::fflush(out_);
}
