// trivia-db site on a data directory the editor initialized: which files it
// writes, that it replaces only a directory it wrote, and that a run that
// fails leaves the earlier site as it was. What the pages show is tested
// in a browser (site_browser_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "db/table/table.h"
#include "tests/tool/tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the site command as a program on a data directory with two players and one standard
// question, then judges each run by its exit status, its error text and the bytes on disk. A
// directory is read back as a map from file name to bytes, so a whole site can be compared before
// and after a run, and a second lookup finds leftovers beside it. Where a test needs a refusal, it
// first prepares the obstacle: foreign files, a plain file or a table held open.
class SiteTest : public ToolDirTest {
 protected:
  // The advanced bank gets no import here. A failed ASSERT in a set-up keeps googletest from
  // running the test's body, so no test goes on with half the data.
  void SetUp() override {
    ToolDirTest::SetUp();
    write("players.csv", "usernum,username,points\n1,Ada Quill,1200\n2,Bram Stoker,900\n");
    write("q.csv", "question,answer,retries,difficulty\nWhich planet is red?,Mars,3,easy\n");
    ASSERT_EQ(tool({"load", "userfile", "players.csv"}).status, 0);
    ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  }

  // The files of a directory beside the data files, with their bytes.
  std::map<std::string, std::string> site(const std::string& name) const {
    std::map<std::string, std::string> files;
    // The iterator gives names in no fixed order and does not descend; the map sorts them, so two
    // readings of equal directories compare equal.
    for (const auto& e : fs::directory_iterator(dir_.file(name)))
      files[e.path().filename().string()] = file_text(e.path().string());
    return files;
  }

  // Names in the data directory that begin with `prefix` (a temporary
  // directory left beside the site would be one).
  std::set<std::string> names_beginning(const std::string& prefix) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.insert(name);
    }
    return names;
  }
};

// Comparing the whole set makes an extra file fail a test just as a missing one does.
std::set<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

TEST_F(SiteTest, WritesTheQuestionsPageOnlyWhenAskedAndNothingStaleAfterwards) {
  ToolRun plain = tool({"site", "www"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(names_of(site("www")), (std::set<std::string>{"index.html", "style.css"}));
  // The answer was given as "Mars" but the bank stores answers in capitals, so the capitals are
  // what a leaked answer would show.
  EXPECT_EQ(site("www")["index.html"].find("MARS"), std::string::npos) << "no answer published";

  ToolRun with = tool({"site", "www", "--with-questions"});
  ASSERT_EQ(with.status, 0) << with.err;
  std::map<std::string, std::string> files = site("www");
  EXPECT_EQ(names_of(files), (std::set<std::string>{"index.html", "questions.html", "style.css"}));
  // The same search must succeed here; otherwise its failure on the public page would prove
  // nothing.
  EXPECT_NE(files["questions.html"].find("MARS"), std::string::npos);
  EXPECT_NE(files["questions.html"].find("Every answer is on this page"), std::string::npos);

  // Written again without the questions: the answers page goes too.
  ASSERT_EQ(tool({"site", "www/."}).status, 0);
  // The run was given "www/." but the result is looked up as "www": both spellings must lead to
  // the same directory.
  EXPECT_EQ(names_of(site("www")), (std::set<std::string>{"index.html", "style.css"}));
  EXPECT_EQ(names_beginning("www."), std::set<std::string>{}) << "no temporary directory left";
  // The mask keeps a single permission bit, so the rest of the mode may vary. A directory left
  // with the 0700 that mkdtemp gives would fail.
  EXPECT_EQ(fs::status(dir_.file("www")).permissions() & fs::perms::others_read,
            fs::perms::others_read)
      << "a web server must be able to read the site";
}

// One foreign file has a name the site writes too, the other does not. The error has to name
// logo.png, and the comparison of names and bytes would show an overwritten index.html.
TEST_F(SiteTest, RefusesADirectoryOfOtherFilesAndLeavesItAsItWas) {
  fs::create_directory(dir_.file("webroot"));
  write("webroot/index.html", "the board's own front page");
  write("webroot/logo.png", "PNG");
  ToolRun run = tool({"site", "webroot"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("logo.png"), std::string::npos) << run.err;
  EXPECT_EQ(site("webroot"),
            (std::map<std::string, std::string>{{"index.html", "the board's own front page"},
                                                {"logo.png", "PNG"}}));

  write("afile", "x");
  // A plain file in the place of the directory is refused with the same status.
  EXPECT_EQ(tool({"site", "afile"}).status, 1);
  EXPECT_EQ(file_text(dir_.file("afile")), "x");
}

// The earlier site has the questions page and the failing run does not ask for it, so even a
// partly completed replacement would change the set of files.
TEST_F(SiteTest, ARunThatCannotReadTheTablesLeavesTheEarlierSiteWhole) {
  ASSERT_EQ(tool({"site", "www", "--with-questions"}).status, 0);
  std::map<std::string, std::string> before = site("www");

  // A writer holds one of the banks: the run fails before it writes.
  Table* writer = tbl_open(dir_.table("advanced").c_str());
  // If this open failed, the command would find the table free and the checks below would test
  // nothing.
  ASSERT_NE(writer, nullptr);
  ToolRun locked = tool({"site", "www"});
  tbl_close(writer);
  EXPECT_EQ(locked.status, 2);
  EXPECT_NE(locked.err.find("advanced: in use by another program"), std::string::npos)
      << locked.err;
  EXPECT_EQ(site("www"), before);
  EXPECT_EQ(names_beginning("www."), std::set<std::string>{});
}

TEST_F(SiteTest, ABankTheEditorNeverCreatedIsShownAsNotSetUp) {
  // Both files of the advanced bank go, while the standard bank keeps its one question from the
  // set-up.
  for (const char* f : {"ADVANCED.DB", "ADVANCED.IDX"}) fs::remove(dir_.file(f));
  ToolRun run = tool({"site", "www", "--with-questions"});
  // A bank that is absent is no failure, unlike one that is locked, which ends the run with status
  // 2.
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> files = site("www");
  // The "<" right after the word pins the singular: "1 questions" would not match.
  EXPECT_NE(files["index.html"].find("id=\"bank-regular\">1 question<"), std::string::npos)
      << files["index.html"];
  EXPECT_NE(files["index.html"].find("id=\"bank-advanced\">not set up<"), std::string::npos);
  EXPECT_NE(files["questions.html"].find("Advanced questions (not set up)"), std::string::npos);
}

TEST_F(SiteTest, WhatIsWrittenIsNamedFromWhereTheCommandStarted) {
  // The commands start in a directory below the data directory, so a path resolved against the
  // wrong one of the two lands in a different place.
  fs::create_directory(dir_.file("start"));
  ToolRun site = tool_in(dir_.file("start"), {"-d", dir_.path(), "site", "www"});
  ASSERT_EQ(site.status, 0) << site.err;
  // The data directory is given after the subcommand here and before it in the run above; both
  // positions must work.
  ToolRun bulletin = tool_in(dir_.file("start"), {"bulletin", "-o", "trivia.asc", "--format",
                                                  "ascii", "--data", dir_.path()});
  ASSERT_EQ(bulletin.status, 0) << bulletin.err;
  EXPECT_TRUE(fs::exists(dir_.file("start/www/index.html")));
  EXPECT_NE(file_text(dir_.file("start/trivia.asc")).find("Ada Quill"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_.file("www")));
  EXPECT_FALSE(fs::exists(dir_.file("trivia.asc")));
}

}  // namespace
