#include "tests/db/table/table_engine_fixture.h"

#include "db/btree/btree.h"
#include "db/table/db_file.h"

void TableTest::TearDown() {
  db_set_file_ops(nullptr);
  tbl_shutdown();
  TempDirTest::TearDown();
}

std::vector<IdxEntry> idx_entries(const std::string& path) {
  std::vector<IdxEntry> entries;
  IndexFile* handle = bt_open(path.c_str(), nullptr);
  EXPECT_NE(handle, nullptr) << path;
  if (!handle) return entries;
  int32_t record = 0;
  while (bt_next(handle, &record) == 1) {
    uint16_t length = 0;
    EXPECT_EQ(bt_current_key_length(handle, &length), 1);
    // The extra byte keeps the buffer non-empty even for an empty key; the resize below drops it
    // again.
    std::vector<unsigned char> key(length + 1u);
    EXPECT_EQ(bt_current_key(handle, key.data(), static_cast<uint16_t>(key.size())), 1);
    key.resize(length);
    entries.push_back({key, record});
  }
  EXPECT_EQ(bt_close(handle), 1);
  return entries;
}

std::map<int32_t, int> free_map(const std::string& idx_path) {
  std::map<int32_t, int> by_size_key, by_address_key;
  for (const IdxEntry& e : idx_entries(idx_path)) {
    if (e.key.empty()) continue;
    // The key FF 00 06 with record 13 and the key FE 00 00 00 0D with record 6 both say that 6
    // bytes are free at address 13.
    if (e.key[0] == 0xFF) {
      EXPECT_EQ(e.key.size(), 3u);
      EXPECT_TRUE(by_size_key.emplace(e.record, (e.key[1] << 8) | e.key[2]).second)
          << "two free-size keys for " << e.record;
    } else if (e.key[0] == 0xFE) {
      EXPECT_EQ(e.key.size(), 5u);
      int32_t address =
          static_cast<int32_t>((uint32_t{e.key[1]} << 24) | (uint32_t{e.key[2]} << 16) |
                               (uint32_t{e.key[3]} << 8) | e.key[4]);
      EXPECT_TRUE(by_address_key.emplace(address, e.record).second)
          << "two free-address keys for " << address;
    }
  }
  EXPECT_EQ(by_size_key, by_address_key);
  return by_address_key;
}

std::map<int32_t, int> free_blocks(const std::string& db_path, int32_t first_record_offset) {
  std::map<int32_t, int> blocks;
  for (const Block& b : walk_blocks(db_path, first_record_offset)) {
    if (b.word < 0) blocks[b.address] = -b.word;
  }
  return blocks;
}

std::vector<std::string> read_record(Table* table, TableIndex* index) {
  std::vector<std::string> values;
  const char* const* names = tbl_field_names(table);
  size_t count = 0;
  while (names && names[count]) ++count;
  std::vector<char*> out(count + 1);
  std::vector<char> buffer(40000);
  if (tbl_read(table, index, out.data(), buffer.data(), static_cast<int>(buffer.size())) !=
      kTblDone) {
    return values;
  }
  for (size_t i = 0; i < count && out[i]; ++i) values.push_back(out[i]);
  return values;
}
