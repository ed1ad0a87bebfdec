// The real program beside hostile files: a journal of another table, links
// planted at a table's files and at its journal. No command writes
// through them or outside the table it opened, and each says what it
// refused.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/tool/tool_fixture.h"

namespace {

using ForeignFilesTest = ToolDirTest;

// A journal of the previous format whose header names USERFILE.DB with an
// original length of 0: replayed, it would empty that file.
std::string journal_naming_userfile() {
  std::string j = "JNL1";
  j += std::string("\x39\x30\0\0", 4);  // nonce
  j += std::string("\x01\0", 2);        // one file
  j += std::string(8, '\0');            // original length 0
  j += std::string("\0\x02\0\0", 4);    // chunk 512
  j += std::string("\x0b\0", 2) + "USERFILE.DB";
  uint32_t crc = ~0u;
  for (unsigned char b : j) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) j.push_back(char(crc >> (8 * i)));
  return j;
}

TEST_F(ForeignFilesTest, AJournalOfAnotherTableIsReportedAndNeverReplayed) {
  std::string userfile = file_text(dir_.file("USERFILE.DB"));
  ASSERT_FALSE(userfile.empty());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"check", "question"},
       1,
       "QUESTION.JNL: refused: it names a file of another table (kept as QUESTION.JNL.REFUSED)"},
      {{"dump", "question"}, 2, "QUESTION.JNL: refused: it names a file of another table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    write("QUESTION.JNL", journal_naming_userfile());
    ToolRun run = tool(c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    EXPECT_EQ(file_text(dir_.file("USERFILE.DB")), userfile);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("QUESTION.JNL")));
    EXPECT_EQ(file_text(dir_.file("QUESTION.JNL.REFUSED")), journal_naming_userfile());
    // Set aside, it is in nobody's way.
    EXPECT_EQ(tool({"check", "question"}).status, 0);
    std::filesystem::remove(dir_.file("QUESTION.JNL.REFUSED"));
  }
}

TEST_F(ForeignFilesTest, ATableFileThatIsALinkIsRefusedByEveryCommand) {
  std::filesystem::create_directory(dir_.file("elsewhere"));
  write("q.csv", "question,answer,retries,difficulty\nWho is there?,me,1,easy\n");
  for (const char* file : {"QUESTION.DB", "QUESTION.IDX"}) {
    SCOPED_TRACE(file);
    std::string target = dir_.file(std::string("elsewhere/") + file);
    std::filesystem::rename(dir_.file(file), target);
    ASSERT_EQ(symlink(target.c_str(), dir_.file(file).c_str()), 0);
    std::string before = file_text(target);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"questions", "import", "standard", "q.csv"},
                                               {"load", "question", "q.csv"},
                                               {"reindex", "question"},
                                               {"compact", "question"},
                                               {"dump", "question"}}) {
      SCOPED_TRACE(args[0]);
      ToolRun run = tool(args);
      EXPECT_NE(run.status, 0);
      EXPECT_NE(run.err.find(std::string(file) + ": a symbolic link, which is not followed"),
                std::string::npos)
          << run.err;
    }
    EXPECT_EQ(file_text(target), before);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file(file)));
    std::filesystem::remove(dir_.file(file));
    std::filesystem::rename(target, dir_.file(file));
  }
  EXPECT_EQ(tool({"check", "question"}).status, 0);
}

// A link planted at the journal's name, dangling or to a file elsewhere,
// is never written through: a link to a file is no journal, refused once
// (set aside, the command fails saying so); a dangling one is replaced by
// the journal each writing command makes new.
TEST_F(ForeignFilesTest, ALinkAtTheJournalsNameIsNotWrittenThrough) {
  std::filesystem::create_directory(dir_.file("elsewhere"));
  std::string victim = write("elsewhere/victim", "keep me");
  std::string made = dir_.file("elsewhere/made");
  write("q.csv",
        "question,answer,retries,difficulty\nWho is there?,me,1,easy\nWhat is it?,it,2,hard\n");
  for (const std::string& link_to : {victim, made}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"questions", "import", "standard", "q.csv", "--allow-duplicates"},
             {"reindex", "question"},
             {"compact", "question"}}) {
      SCOPED_TRACE(args[0] + " with a link to " + link_to);
      std::filesystem::remove(dir_.file("QUESTION.JNL"));
      ASSERT_EQ(symlink(link_to.c_str(), dir_.file("QUESTION.JNL").c_str()), 0);
      ToolRun run = tool(args);
      if (link_to == victim) {
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("QUESTION.JNL: refused: it is a symbolic link"), std::string::npos)
            << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("QUESTION.JNL.REFUSED")));
        run = tool(args);
      }
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_FALSE(
          std::filesystem::exists(std::filesystem::symlink_status(dir_.file("QUESTION.JNL"))));
      EXPECT_EQ(file_text(victim), "keep me");
      EXPECT_FALSE(std::filesystem::exists(made));
    }
  }
  EXPECT_EQ(tool({"check", "question"}).status, 0);
}

}  // namespace
