// Shared helpers of the table layer tests: a private working directory per
// test, raw views of .DB and .IDX files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_damage.h"

// Runs each test in a fresh temporary directory (the current directory
// while it runs) and puts the system's file access back afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Absolute path of a file in the test directory.
  std::string path(const std::string& file) const { return dir_ + "/" + file; }
  std::string dir_;

 private:
  std::string old_cwd_;
};

std::vector<unsigned char> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);

int16_t word_at(const std::vector<unsigned char>& bytes, size_t offset);
void put_word(std::vector<unsigned char>& bytes, size_t offset, int16_t word);

// A block of the record area as the physical walk sees it.
struct Block {
  int32_t address;
  int16_t word;
};
// Walks the record area from first_record_offset, jumping over each block.
std::vector<Block> walk_blocks(const std::string& db_path, int32_t first_record_offset);

// Data key bytes: index byte, then each text and a NUL.
std::vector<unsigned char> data_key(unsigned char id, const std::vector<std::string>& values);
