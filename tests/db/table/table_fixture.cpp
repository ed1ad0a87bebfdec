/*
 * Gives a test its own temporary working directory and raw byte access to files. SetUp saves the
 * old directory before entering the new one, and TearDown returns there before deleting it. The
 * byte helpers work on whole files in memory, and walk_blocks combines read_bytes with word_at.
 */
#include "tests/db/table/table_fixture.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "db/table/db_file.h"

void TempDirTest::SetUp() {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_cwd_ = cwd;
  std::string base = std::filesystem::temp_directory_path().string() + "/tbltest.XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  dir_ = name.data();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

void TempDirTest::TearDown() {
  db_set_file_ops(nullptr);
  EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<unsigned char> read_bytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives the same empty result as an empty file.
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return bytes;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

int16_t word_at(const std::vector<unsigned char>& bytes, size_t offset) {
  // Low byte first: F6 FF gives -10. at() throws if either byte lies past the end.
  return static_cast<int16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

void put_word(std::vector<unsigned char>& bytes, size_t offset, int16_t word) {
  bytes.at(offset) = static_cast<unsigned char>(word & 0xFF);
  bytes.at(offset + 1) = static_cast<unsigned char>((static_cast<uint16_t>(word) >> 8) & 0xFF);
}

std::vector<Block> walk_blocks(const std::string& db_path, int32_t first_record_offset) {
  std::vector<unsigned char> bytes = read_bytes(db_path);
  std::vector<Block> blocks;
  size_t at = static_cast<size_t>(first_record_offset);
  while (at + 2 <= bytes.size()) {
    int16_t word = word_at(bytes, at);
    if (word == 0) break;
    blocks.push_back({static_cast<int32_t>(at), word});
    // The sign does not affect the distance: -10 at address 8 leads to 8 + 10 + 2 = 20. A block
    // running past the end is still listed, then the loop ends.
    at += static_cast<size_t>(word < 0 ? -word : word) + 2;
  }
  return blocks;
}

std::vector<unsigned char> data_key(unsigned char id, const std::vector<std::string>& values) {
  std::vector<unsigned char> key{id};
  for (const std::string& value : values) {
    key.insert(key.end(), value.begin(), value.end());
    key.push_back(0);
  }
  return key;
}
