/*
 * Gives tests a temporary directory that lives as long as its object, and carries whole tables
 * between memory and the table layer. Reading opens a table, lists its fields and indexes, walks
 * one index copying each record into strings, and closes it, keeping the first failure. Writing
 * goes the other way: create, add the indexes, add the records, close. The player helpers supply
 * fixed fields and computed rows to that same writing path.
 */
#include "tests/support/data_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "db/table/table.h"

DataDir::DataDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/trivia-data-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy. On failure
  // path_ stays empty, which enter() and the destructor test for.
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) path_ = name.data();
}

DataDir::~DataDir() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
    // Nothing better to do in a destructor; the removal below still runs.
  }
  if (!path_.empty()) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

bool DataDir::enter() {
  if (path_.empty()) return false;
  std::error_code error;
  // Asked before chdir, because afterwards the old directory would no longer be known.
  std::filesystem::path now = std::filesystem::current_path(error);
  if (error) return false;
  if (chdir(path_.c_str()) != 0) return false;
  // Only the first call records where to go back to. A second enter() would otherwise store the
  // data directory itself, which the destructor is about to remove.
  if (previous_.empty()) previous_ = now.string();
  return true;
}

namespace {

// The list borrows the strings' storage, so `texts` must outlive it unchanged. The closing nullptr
// marks the end, since no length is passed along with it.
std::vector<const char*> pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> list;
  for (const std::string& t : texts) list.push_back(t.c_str());
  list.push_back(nullptr);
  return list;
}

// Reads the global tbl_error at the moment of the call, so call it right after the failing step,
// before another table call.
std::string failed(const char* step) {
  return std::string(step) + " failed, tbl_error " + std::to_string(tbl_error);
}

}  // namespace

TableContents read_table(const std::string& name, const std::string& index_name) {
  TableContents contents;
  Table* table = tbl_open(name.c_str());
  if (table == nullptr) {
    contents.failure = failed("tbl_open");
    return contents;
  }
  contents.opened = true;
  const char* const* field_names = tbl_field_names(table);
  for (int i = 0; field_names != nullptr && field_names[i] != nullptr; ++i)
    contents.fields.push_back(field_names[i]);
  const char* const* index_names = tbl_index_names(table);
  for (int i = 0; index_names != nullptr && index_names[i] != nullptr; ++i)
    contents.indexes.push_back(index_names[i]);
  // Sorted before the key fields are gathered, so that key_fields[i] belongs to indexes[i].
  std::sort(contents.indexes.begin(), contents.indexes.end());
  for (const std::string& name : contents.indexes) {
    std::vector<std::string> keys;
    const char* const* key_names = tbl_key_field_names(table, tbl_index(table, name.c_str()));
    for (int i = 0; key_names != nullptr && key_names[i] != nullptr; ++i)
      keys.push_back(key_names[i]);
    contents.key_fields.push_back(keys);
  }

  // From here on failures clear `ok` instead of returning, so that the table is still closed
  // below.
  bool ok = true;
  TableIndex* index = tbl_index(table, index_name.c_str());
  if (index == nullptr) {
    contents.failure = failed("tbl_index");
    ok = false;
  }
  int step = ok ? tbl_first(table, index) : -1;
  std::vector<char*> values(contents.fields.size() + 1);
  while (ok && step == 1) {
    uint16_t size = 0;
    if (tbl_record_size(table, index, &size) != 1) {
      contents.failure = failed("tbl_record_size");
      ok = false;
      break;
    }
    std::vector<char> buffer(size_t(size) + 1);
    if (tbl_read(table, index, values.data(), buffer.data(), int(buffer.size())) != 1) {
      contents.failure = failed("tbl_read");
      ok = false;
      break;
    }
    // Copied into strings of its own, because `buffer` lasts for one pass only.
    std::vector<std::string> record;
    for (size_t i = 0; i < contents.fields.size(); ++i)
      record.push_back(values[i] != nullptr ? values[i] : "");
    contents.records.push_back(record);
    step = tbl_next(table, index);
  }
  // The walk ends with -3; any other result that stops the loop counts as a failure.
  if (ok && step != -3) {
    contents.failure = failed("walking the index");
    ok = false;
  }
  // tbl_close stands first in the condition so that it runs even after a failure, but its own
  // error doesn't replace an earlier one.
  if (tbl_close(table) != 1 && ok) {
    contents.failure = failed("tbl_close");
    ok = false;
  }
  contents.complete = ok;
  return contents;
}

// Values follow the order of door_userfile_fields, so change both together. Player 6 gives points
// 600, ON, ON, OFF, then 9, 13, 1006 and "11/16/92"; the day stays within 10 to 27.
std::vector<std::string> sample_player(int i) {
  std::string n = std::to_string(i);
  return {n,
          "PLAYER " + n,
          std::to_string(i * 100),
          "ALIAS" + n,
          "PROMPT" + n,
          i % 2 == 0 ? "ON" : "OFF",
          i % 3 == 0 ? "ON" : "OFF",
          i % 5 == 0 ? "ON" : "OFF",
          std::to_string(i + 3),
          std::to_string(i + 7),
          std::to_string(1000 + i),
          "11/" + std::to_string(10 + i % 18) + "/92"};
}

bool make_table(const std::string& name, const std::vector<std::string>& fields,
                const std::vector<IndexSpec>& indexes,
                const std::vector<std::vector<std::string>>& records) {
  std::vector<const char*> field_list = pointers(fields);
  Table* table = tbl_create(name.c_str(), 0, field_list.data());
  if (table == nullptr) return false;
  bool ok = true;
  // A failed index or record doesn't stop the work: the result turns false and the table still
  // reaches tbl_close.
  for (const IndexSpec& index : indexes) {
    std::vector<const char*> keys = pointers(index.key_fields);
    if (tbl_create_index(table, index.name.c_str(), keys.data()) != 1) ok = false;
  }
  for (const std::vector<std::string>& record : records) {
    std::vector<const char*> values = pointers(record);
    if (tbl_add(table, nullptr, values.data()) != 1) ok = false;
  }
  if (tbl_close(table) != 1) ok = false;
  return ok;
}

const std::vector<std::string> door_userfile_fields = {"usernum",  "username",   "points", "alias",
                                                       "prompt",   "xpertmode",  "hint",   "letter",
                                                       "question", "xpertquest", "libnum", "date"};
const std::vector<IndexSpec> door_userfile_indexes = {
    {"Name", {"username"}}, {"Pts", {"points", "username"}}, {"Number", {"usernum"}}};

bool make_userfile(const std::string& name, int count) {
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= count; ++i) records.push_back(sample_player(i));
  return make_table(name, door_userfile_fields, door_userfile_indexes, records);
}
