// trivia-db backup and restore through the real program: a consistent
// copy of every table, refused while a writer holds one; a restore that
// checks the set first and puts each table back whole; import and load
// naming the backup command, and --backup making it in the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/tool/tool_fixture.h"

namespace {

using BackupTest = ToolDirTest;

// Messages are matched by a part of their text, so a test pins only the words it names and not the
// paths or counts around them.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The files of a directory by name with their bytes.
std::map<std::string, std::string> files_of(const std::string& dir) {
  // Keyed by bare file name, so copies from two directories can be compared by name; asking the
  // map for a file that is not there yields an empty string.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = file_text(e.path().string());
  return files;
}

// Rows run from `from` to `from + count - 1`: question_csv(4, 3) asks about 4, 5 and 6. The number
// is in both question and answer, so ranges that do not overlap share no question.
std::string question_csv(int from, int count) {
  std::string csv = "question,answer,retries,difficulty\n";
  for (int i = from; i < from + count; ++i)
    csv += "What is the name of the number " + std::to_string(i) + "?,n" + std::to_string(i) +
           ",3,1\n";
  return csv;
}

TEST_F(BackupTest, ABackupIsEveryTableAsItIsAndARestorePutsItBack) {
  write("q.csv", question_csv(1, 40));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  std::map<std::string, std::string> before = snapshot();
  // The backup goes beside the data directory, not into it, under a name built from that
  // directory's own: a data directory called x gets x-backup next to it.
  std::string backup =
      dir_.file("../") + std::filesystem::path(dir_.path()).filename().string() + "-backup";
  // A directory left by an earlier run under the same name would make the backup fail, as the
  // second backup below does; removing a path that does not exist is no error.
  std::filesystem::remove_all(backup);
  ToolRun run = tool({"backup", backup});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.err, "4 tables backed up to")) << run.err;
  // The report goes to standard error; standard output stays empty.
  EXPECT_EQ(run.out, "");
  std::map<std::string, std::string> copied = files_of(backup);
  for (const char* f : {"QUESTION.DB", "QUESTION.IDX", "ADVANCED.DB", "ADVANCED.IDX", "CONFIG.DB",
                        "CONFIG.IDX", "USERFILE.DB", "USERFILE.IDX"})
    EXPECT_EQ(copied[f], before[f]) << f;
  // A second backup into the same place would mix two sets.
  EXPECT_EQ(tool({"backup", backup}).status, 2);

  // Changes after the backup; the restore undoes them.
  write("more.csv", question_csv(41, 30));
  // Questions 41 to 70 follow 1 to 40, so none repeats. The import succeeds and still prints the
  // advice to back up, because the bank already holds records.
  run = tool({"questions", "import", "standard", "more.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.err, "question holds records already: trivia-db backup DIR first"))
      << run.err;
  ASSERT_EQ(tool({"compact", "userfile"}).status, 0);
  run = tool({"restore", backup});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.err, "question: restored")) << run.err;
  // The loop goes over the copied files, so a file that only the data directory has does not count
  // against the restore.
  std::map<std::string, std::string> after = snapshot();
  for (const auto& [name, bytes] : copied) EXPECT_EQ(after[name], bytes) << name;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("QUESTION.JNL")));
  ToolRun check = tool({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  std::filesystem::remove_all(backup);
}

TEST_F(BackupTest, AWriterKeepsTheBackupOutAndARestoreLeavesItsTableAlone) {
  std::string backup =
      dir_.file("../") + std::filesystem::path(dir_.path()).filename().string() + "-held";
  std::filesystem::remove_all(backup);
  // The test process itself holds the table open while the tool runs as a second program, so the
  // handle has to stay open until that run is over.
  Table* held = tbl_open("question");  // another program's writer
  ASSERT_NE(held, nullptr);
  ToolRun run = tool({"backup", backup});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(has(run.err, "question: in use by another program")) << run.err;
  EXPECT_TRUE(!std::filesystem::exists(backup) || files_of(backup).empty());
  tbl_close(held);

  // The same destination works once the writer is gone, so the refused attempt left nothing there
  // that blocks a later one.
  ASSERT_EQ(tool({"backup", backup}).status, 0);
  // The import makes the live question table differ from its backup. Without it, a table left
  // alone and a table restored would hold the same bytes.
  write("q.csv", question_csv(1, 5));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  std::map<std::string, std::string> changed = snapshot();
  held = tbl_open("question");
  ASSERT_NE(held, nullptr);
  run = tool({"restore", backup});
  tbl_close(held);
  // One table in use does not stop the others: userfile is restored, and status 1 reports that the
  // set was not restored in full.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has(run.err, "question: in use by another program")) << run.err;
  EXPECT_TRUE(has(run.err, "userfile: restored")) << run.err;
  EXPECT_EQ(snapshot()["QUESTION.DB"], changed["QUESTION.DB"]);
  EXPECT_EQ(snapshot()["QUESTION.IDX"], changed["QUESTION.IDX"]);
  std::filesystem::remove_all(backup);
}

TEST_F(BackupTest, ADamagedBackupIsRefusedWhole) {
  std::string backup =
      dir_.file("../") + std::filesystem::path(dir_.path()).filename().string() + "-damaged";
  std::filesystem::remove_all(backup);
  ASSERT_EQ(tool({"backup", backup}).status, 0);
  write("q.csv", question_csv(1, 5));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  // The index file's page size, made nonsense.
  patch_file(backup + "/USERFILE.IDX", 0, std::string("\x07\x00", 2));
  // Taken after the import, so the comparison below would also catch a restore of the undamaged
  // question table before the damaged userfile index was noticed.
  std::map<std::string, std::string> before = snapshot();
  ToolRun run = tool({"restore", backup});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has(run.err, "the backup is damaged; nothing was restored")) << run.err;
  EXPECT_EQ(snapshot(), before);
  // A backup that is not there gives status 2, a damaged one status 1.
  EXPECT_EQ(tool({"restore", dir_.file("no-such-backup")}).status, 2);
  std::filesystem::remove_all(backup);
}

TEST_F(BackupTest, ImportAndLoadBackUpFirstWhenAsked) {
  write("q.csv", question_csv(1, 3));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  std::map<std::string, std::string> before = snapshot();
  // A working directory apart from the data directory, which -d names, so that a relative path
  // resolved against the wrong one would show.
  std::string start =
      dir_.file("../") + std::filesystem::path(dir_.path()).filename().string() + "-start";
  std::filesystem::remove_all(start);
  std::filesystem::create_directory(start);
  std::ofstream(start + "/more.csv") << question_csv(4, 3);
  // A relative DEST is taken from where the command started, as FILE is.
  ToolRun run = tool_in(start, {"-d", dir_.path(), "questions", "import", "standard", "more.csv",
                                "--backup", "saved"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(has(run.err, "holds records already")) << run.err;
  // The copy must hold the bank as it was before the import, and the live table must differ from
  // it: the backup came first and the import still went ahead.
  std::map<std::string, std::string> saved = files_of(start + "/saved");
  EXPECT_EQ(saved["QUESTION.DB"], before["QUESTION.DB"]);
  EXPECT_NE(snapshot()["QUESTION.DB"], before["QUESTION.DB"]);

  write("players.csv", "usernum,username\n1,Smith\n");
  run = tool({"load", "userfile", "players.csv", "--backup", start + "/saved2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has(run.err, "backed up to")) << run.err;
  // The same load without --backup brings the advice back; only the message is checked here.
  run = tool({"load", "userfile", "players.csv"});
  EXPECT_TRUE(has(run.err, "userfile holds records already")) << run.err;
  std::filesystem::remove_all(start);
}

}  // namespace
