// How table names become file paths.
#include "db/table/table_path.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

std::string canonical(const char* name, const char* ext = ".DB") {
  char out[PATH_MAX];
  if (!table_file_path(name, ext, out, sizeof out)) return "<refused>";
  return out;
}

TEST(TablePath, NamesBecomeUpperCaseFilesWithTheirExtension) {
  std::string here = cwd();
  std::string parent = std::filesystem::path(here).parent_path().string();
  if (parent.back() != '/') parent += '/';
  struct Case {
    const char* name;
    const char* ext;
    std::string expected;
  } cases[] = {
      {"userfile", ".DB", here + "/USERFILE.DB"},
      {"userfile", ".IDX", here + "/USERFILE.IDX"},
      {"config", ".DB", here + "/CONFIG.DB"},
      {"CONFIG", ".DB", here + "/CONFIG.DB"},
      {"data.xyz", ".IDX", here + "/DATA.IDX"},
      {"data.", ".DB", here + "/DATA.DB"},
      {"a.b.c", ".DB", here + "/A.B.DB"},
      {"abcdefgh", ".DB", here + "/ABCDEFGH.DB"},
      {"sub/Dir/name", ".DB", here + "/sub/Dir/NAME.DB"},
      {"sub\\Dir\\name.ext", ".DB", here + "/sub/Dir/NAME.DB"},
      {"./x", ".DB", here + "/X.DB"},
      {"sub/./y/../z", ".DB", here + "/sub/Z.DB"},
      {"../up", ".DB", parent + "UP.DB"},
      {"/tmp/Some.Dir/q", ".DB", "/tmp/Some.Dir/Q.DB"},
      {"//tmp//q", ".DB", "/tmp/Q.DB"},
      {"/a/../b/./c/../q", ".DB", "/b/Q.DB"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical(c.name, c.ext), c.expected) << c.name;
}

TEST(TablePath, InvalidNamesAreRefused) {
  const char* refused[] = {
      "",                // no name
      "C:config",        // drive prefix
      "c:\\config",      // drive prefix with a directory
      "ninechars",       // base name over 8 characters
      "toolongname.db",  // the same with an extension
      "name.abcd",       // extension over 4 characters with its dot
      "dir/",            // no base name
      "dir/.",           // "." belongs to the directory
      "dir/..",          // and so does ".."
      ".db",             // empty base name
      "/../x",           // above the root
  };
  for (const char* name : refused) EXPECT_EQ(canonical(name), "<refused>") << name;
  EXPECT_EQ(canonical(nullptr), "<refused>");

  // A path too long for the system.
  std::string deep = "/";
  while (deep.size() < PATH_MAX) deep += "abcdefghij/";
  deep += "x";
  EXPECT_EQ(canonical(deep.c_str()), "<refused>");

  // A result that does not fit the caller's storage.
  char small[8];
  EXPECT_FALSE(table_file_path("x", ".DB", small, sizeof small));
}

TEST(TablePath, LetterCaseFallbackFindsCopiedFiles) {
  std::string dir = std::filesystem::temp_directory_path().string() + "/tblpath.XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  auto touch = [&](const std::string& name) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  };
  auto resolved = [&](const std::string& name) {
    std::string path = dir + "/" + name;
    resolve_letter_case(path.data());
    return path.substr(dir.size() + 1);
  };

  EXPECT_EQ(resolved("CONFIG.DB"), "CONFIG.DB");  // nothing there: unchanged
  touch("config.db");
  EXPECT_EQ(resolved("CONFIG.DB"), "config.db");
  touch("Config.Db");
  EXPECT_EQ(resolved("CONFIG.DB"), "Config.Db");  // first in byte order
  touch("CONFIG.DB");
  EXPECT_EQ(resolved("CONFIG.DB"), "CONFIG.DB");  // the exact name wins
  touch("configx.db");
  EXPECT_EQ(resolved("CONFIG.IDX"), "CONFIG.IDX");

  std::filesystem::remove_all(dir);
}

}  // namespace
