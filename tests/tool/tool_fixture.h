// A data directory made by the editor's own initialization command (on the
// headless screen, "YES" typed, question banks included), and running the
// real trivia-db program in it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/data_dir.h"
#include "tests/support/headless_fixture.h"

// What one run of the program gave.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class ToolDirTest : public HeadlessTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // Runs build/trivia-db with `args` (each passed as one word) in the data
  // directory.
  ToolRun tool(const std::vector<std::string>& args);
  // The same, started in the directory `cwd` instead.
  ToolRun tool_in(const std::string& cwd, const std::vector<std::string>& args);
  // Writes a file into the data directory; returns its path.
  std::string write(const std::string& name, const std::string& text);
  // Every file of the data directory with its bytes.
  std::map<std::string, std::string> snapshot() const;

  DataDir dir_;
};

// The bytes of a file ("" when it cannot be read).
std::string file_text(const std::string& path);
// Writes bytes at offset `at` of a file.
void patch_file(const std::string& path, long at, const std::string& bytes);
