// A restore cut short by a power cut after each of its writes in turn:
// once the next open of each table has rolled back what its journal holds,
// every table is either as it was before the restore or as the backup has
// it, both files alike, never a mixture.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "db/journal/file_io.h"
#include "db/table/table.h"
#include "tests/support/data_dir.h"
#include "tests/support/power_cut.h"
#include "tests/support/schema_tables.h"
#include "tests/tool/tool_fixture.h"
#include "tool/commands.h"

namespace {

using RestorePowerCutTest = ToolDirTest;

std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = file_text(e.path().string());
  return files;
}

void put_back(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (!files.count(e.path().filename().string())) std::filesystem::remove(e.path());
  for (const auto& [name, bytes] : files) {
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
}

// The tables' own files, not their journals.
bool data_file(const std::string& path) {
  return path.size() > 3 && (path.compare(path.size() - 3, 3, ".DB") == 0 ||
                             path.compare(path.size() - 4, 4, ".IDX") == 0);
}

TEST_F(RestorePowerCutTest, EachTableIsAsBeforeOrAsTheBackupAfterACutAnywhere) {
  std::string backup =
      dir_.file("../") + std::filesystem::path(dir_.path()).filename().string() + "-cut";
  std::filesystem::remove_all(backup);
  auto questions = [](int from, int to) {
    std::string csv = "question,answer,retries,difficulty\n";
    for (int i = from; i <= to; ++i)
      csv += "What is the name of the number " + std::to_string(i) + "?,n" + std::to_string(i) +
             ",3,1\n";
    return csv;
  };
  write("q.csv", questions(1, 90));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  ASSERT_EQ(tool({"backup", backup}).status, 0);
  // After the backup the standard bank is smaller (the restore lengthens
  // its files and overwrites all they hold) and the advanced one larger
  // (the restore cuts them).
  ASSERT_TRUE(
      make_table("question", schema_fields(question_schema), schema_indexes(question_schema), {}));
  write("q.csv", questions(91, 110));
  ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
  ASSERT_EQ(tool({"questions", "import", "advanced", "q.csv"}).status, 0);
  std::filesystem::remove(dir_.file("q.csv"));
  const std::map<std::string, std::string> before = files_of(dir_.path());
  const std::map<std::string, std::string> saved = files_of(backup);
  ASSERT_LT(before.at("QUESTION.DB").size(), saved.at("QUESTION.DB").size());
  ASSERT_GT(before.at("ADVANCED.DB").size(), saved.at("ADVANCED.DB").size());

  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  Streams io{sink, sink};
  const SyncPromise promise = file_io_promise();
  size_t as_before = 0, as_backup = 0;
  // Durable and safe commits: each table is one change, which a safe
  // commit may lose whole.
  for (SyncPromise tried : {SyncPromise::kDurable, SyncPromise::kSafe}) {
    SCOPED_TRACE(tried == SyncPromise::kSafe ? "safe" : "durable");
    file_io_set_sync(tried);
    // Counting the restore's writes.
    put_back(dir_.path(), before);
    power_cut_arm(0);
    file_io_set(&power_cut_io);
    ASSERT_EQ(run_restore(backup, io), 0);
    file_io_set(&file_io_system);
    int64_t writes = power_cut_operations();
    power_cut_restore();
    ASSERT_GT(writes, 8);
    for (const auto& [name, bytes] : saved) EXPECT_EQ(file_text(dir_.file(name)), bytes) << name;

    // Each cut twice: with the data files' unsynced writes lost, and with
    // them on the disk (written back before the power went).
    for (int64_t step = 2; step <= 2 * writes + 1; ++step) {
      int64_t cut = step / 2;
      bool kept = step % 2 == 1;
      SCOPED_TRACE("cut after write " + std::to_string(cut) + (kept ? ", data kept" : ""));
      put_back(dir_.path(), before);
      power_cut_arm(cut);
      file_io_set(&power_cut_io);
      run_restore(backup, io);
      file_io_set(&file_io_system);
      std::string last = power_cut_last_operation();
      ASSERT_EQ(power_cut_restore(kept ? data_file : nullptr), "") << last;
      // The next open of each table rolls back what its journal holds.
      for (const char* table : {"advanced", "config", "question", "userfile"}) {
        Table* t = tbl_open(table);
        ASSERT_NE(t, nullptr) << table << " after " << last;
        tbl_close(t);
      }
      std::map<std::string, std::string> now = files_of(dir_.path());
      for (const char* base : {"ADVANCED", "CONFIG", "QUESTION", "USERFILE"}) {
        std::string db = std::string(base) + ".DB", idx = std::string(base) + ".IDX";
        bool was = now[db] == before.at(db) && now[idx] == before.at(idx);
        bool restored = now[db] == saved.at(db) && now[idx] == saved.at(idx);
        EXPECT_TRUE(was || restored) << base << " is neither after " << last;
        as_before += was && !restored;
        as_backup += restored && !was;
        EXPECT_FALSE(now.count(std::string(base) + ".JNL")) << base;
      }
    }
  }
  file_io_set_sync(promise);
  std::fclose(sink);
  // Cuts early leave the tables as they were, late ones restored.
  EXPECT_GT(as_before, 0u);
  EXPECT_GT(as_backup, 0u);
  std::filesystem::remove_all(backup);
}

}  // namespace
