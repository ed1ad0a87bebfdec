/*
 * Builds a fresh data directory for each test and runs the command-line program in it through the
 * shell. SetUp enters the directory and drives the editor's initialization with queued keys, so
 * the database files exist before a test body starts. Tests then add or damage files, run the
 * program and compare its exit status, output and the directory's bytes.
 */
#include "tests/tool/tool_fixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/app_main.h"
#include "app/screens.h"
#include "db/table/table.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

// Single quotes stop all shell expansion; an inner quote closes, escapes and reopens them, so it's
// becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q.push_back(c);
  }
  return q + "'";
}

}  // namespace

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void patch_file(const std::string& path, long at, const std::string& bytes) {
  // Opening for both reading and writing keeps the other bytes; output mode alone would empty the
  // file.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(at);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

void ToolDirTest::SetUp() {
  HeadlessTest::SetUp();
  ASSERT_TRUE(dir_.enter());
  question_init_allowed = 1;
  std::memcpy(confirm_text, "NO", 3);
  // The answer is queued first because the initialization runs on this same thread.
  headless_push_text("YES");
  headless_push_key(kKeyEnter);
  app_initialize_files();
  for (const char* f : {"USERFILE.DB", "CONFIG.DB", "QUESTION.DB", "ADVANCED.DB"})
    ASSERT_TRUE(std::filesystem::exists(dir_.file(f))) << f;
}

void ToolDirTest::TearDown() {
  question_init_allowed = 0;
}

ToolRun ToolDirTest::tool(const std::vector<std::string>& args) {
  return tool_in(dir_.path(), args);
}

ToolRun ToolDirTest::tool_in(const std::string& cwd, const std::vector<std::string>& args) {
  // Output goes beside the data directory, /tmp/d giving /tmp/d.out, so snapshot() never picks it
  // up.
  std::string out =
      dir_.path() + "/../" + std::filesystem::path(dir_.path()).filename().string() + ".out";
  std::string err = out + ".err";
  std::string command = "cd " + quote(cwd) + " && " + quote(TRIVIA_DB_PATH);
  for (const std::string& a : args) command += " " + quote(a);
  command += " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
  int raw = std::system(command.c_str());
  ToolRun run;
  // Exit code 3 gives 3; a shell that failed to start or died from a signal gives -1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = file_text(out);
  run.err = file_text(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

std::string ToolDirTest::write(const std::string& name, const std::string& text) {
  std::string path = dir_.file(name);
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::map<std::string, std::string> ToolDirTest::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    files[e.path().filename().string()] = file_text(e.path().string());
  return files;
}
