// Helpers of the table layer tests that need the index engine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/db/table/table_fixture.h"

// A test directory with the table layer shut down after each test.
class TableTest : public TempDirTest {
 protected:
  void TearDown() override;
};

// An entry of an index file.
struct IdxEntry {
  std::vector<unsigned char> key;
  int32_t record;
};
// Every entry of the index file at path in tree order, read through a
// handle of its own (the engine must be running).
std::vector<IdxEntry> idx_entries(const std::string& path);

// The free-space map of an index file: address -> size, checked to hold
// exactly one free-size and one free-address key per block.
std::map<int32_t, int> free_map(const std::string& idx_path);

// Free blocks of a .DB file as the physical walk sees them: address -> size.
std::map<int32_t, int> free_blocks(const std::string& db_path, int32_t first_record_offset);

// The values of the record the index is positioned on (read with a large
// buffer); empty on failure.
std::vector<std::string> read_record(Table* table, TableIndex* index);

// A null-terminated pointer array over texts.
class Values {
 public:
  Values(std::initializer_list<std::string> texts) : texts_(texts) { build(); }
  explicit Values(std::vector<std::string> texts) : texts_(std::move(texts)) { build(); }
  const char* const* get() const { return pointers_.data(); }
  operator const char* const*() const { return get(); }

 private:
  void build() {
    for (const std::string& t : texts_) pointers_.push_back(t.c_str());
    pointers_.push_back(nullptr);
  }
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};
