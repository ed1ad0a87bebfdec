// compact and reindex killed before each of their file changes in turn,
// and with each change failing in turn: afterwards (once the table is
// opened again, by the real program's check) the table is the old one or
// the new one byte for byte, sound, with every record, and the work
// directories a killed run left are gone after the next run.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "db/journal/file_io.h"
#include "db/table/table.h"
#include "tests/tool/tool_fixture.h"
#include "tool/commands.h"

namespace {

std::string question_csv(int count) {
  std::string csv = "question,answer,retries,difficulty\n";
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    csv += "Question " + n + ",answer " + n + "," + std::to_string(1 + i % 20) + ",easy\n";
  }
  return csv;
}

// The file changes the process makes, counted; at the chosen one it dies
// (kill_at) or the change fails with `error` (fail_at).
int changes = 0;
int kill_at = 0, fail_at = 0, error = EIO;

bool stop_here() {
  ++changes;
  if (changes == kill_at) _exit(99);
  if (changes != fail_at) return false;
  errno = error;
  return true;
}

int counted_open(const char* path, int flags, int mode) {
  if ((flags & (O_CREAT | O_TRUNC)) && stop_here()) return -1;
  return file_io_system.open(path, flags, mode);
}
int64_t counted_write(int fd, const void* buffer, int64_t count) {
  return stop_here() ? -1 : file_io_system.write(fd, buffer, count);
}
int64_t counted_pwrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  return stop_here() ? -1 : file_io_system.pwrite(fd, buffer, count, offset);
}
int counted_truncate(int fd, int64_t length) {
  return stop_here() ? -1 : file_io_system.truncate(fd, length);
}
int counted_remove(const char* path) {
  return stop_here() ? -1 : file_io_system.remove(path);
}
int counted_rename(const char* from, const char* to) {
  return stop_here() ? -1 : file_io_system.rename(from, to);
}

FileIo counted_io() {
  FileIo io = file_io_system;
  io.open = counted_open;
  io.write = counted_write;
  io.pwrite = counted_pwrite;
  io.truncate = counted_truncate;
  io.remove = counted_remove;
  io.rename = counted_rename;
  return io;
}

// What one run in a child process gave: its exit status (99 killed) and
// what it said.
struct ChildRun {
  int status = -1;
  std::string err;
};

ChildRun run_in_child(const std::function<int(Streams)>& command, const std::string& err_path) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    static const FileIo io = counted_io();
    file_io_set(&io);
    std::FILE* err = std::fopen(err_path.c_str(), "w");
    std::FILE* out = std::fopen("/dev/null", "w");
    int status = 98;
    try {
      status = command(Streams{out, err});
    } catch (...) {
      std::fprintf(err, "an exception escaped the command\n");
    }
    std::fflush(nullptr);
    _exit(status);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  ChildRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = file_text(err_path);
  return run;
}

class RebuildFaultTest : public ToolDirTest {
 protected:
  void SetUp() override {
    ToolDirTest::SetUp();
    tbl_shutdown();
    write("q.csv", question_csv(60));
    ASSERT_EQ(tool({"questions", "import", "standard", "q.csv"}).status, 0);
    // Some records moved to longer ones: free blocks for compact to drop.
    Table* t = tbl_open(dir_.file("question").c_str());
    ASSERT_NE(t, nullptr);
    TableIndex* number = tbl_index(t, "Number");
    ASSERT_NE(number, nullptr);
    std::vector<std::string> values;
    for (int i = 0; i < 60; i += 7) {
      ASSERT_EQ(tbl_first(t, number), kTblDone);
      for (int k = 0; k < i; ++k) ASSERT_EQ(tbl_next(t, number), kTblDone);
      char* ptrs[64] = {};
      char buffer[4096];
      ASSERT_EQ(tbl_read(t, number, ptrs, buffer, sizeof buffer), kTblDone);
      std::vector<std::string> row;
      for (int f = 0; ptrs[f]; ++f) row.emplace_back(ptrs[f]);
      row[1] += " is asked at a greater length now";  // the door's 60 characters at most
      std::vector<const char*> p;
      for (const std::string& v : row) p.push_back(v.c_str());
      p.push_back(nullptr);
      ASSERT_EQ(tbl_update(t, number, p.data()), kTblDone);
    }
    ASSERT_EQ(tbl_close(t), kTblDone);
    tbl_shutdown();
    dump_ = tool({"dump", "question", "--index", "Number"}).out;
    ASSERT_FALSE(dump_.empty());
    old_db_ = file_text(dir_.file("QUESTION.DB"));
    old_idx_ = file_text(dir_.file("QUESTION.IDX"));
  }

  // Puts the old files back in place.
  void restore() {
    patch_back("QUESTION.DB", old_db_);
    patch_back("QUESTION.IDX", old_idx_);
    std::filesystem::remove(dir_.file("QUESTION.JNL"));
  }
  void patch_back(const std::string& file, const std::string& bytes) {
    std::filesystem::resize_file(dir_.file(file), 0);
    patch_file(dir_.file(file), 0, bytes);
  }

  std::vector<std::string> work_dirs() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename().string().starts_with(".trivia-db-"))
        found.push_back(e.path().filename().string());
    return found;
  }

  // "old", "new", or what the files are instead, as the real program finds
  // them (its check opens the table, rolling a journal back), with the
  // check's verdict and whether every record is there.
  std::string state(const std::string& new_db, const std::string& new_idx) {
    ToolRun check = tool({"check", "question"});
    if (check.status != 0) return "check: " + check.out + check.err;
    if (tool({"dump", "question", "--index", "Number"}).out != dump_) return "records differ";
    std::string db = file_text(dir_.file("QUESTION.DB"));
    std::string idx = file_text(dir_.file("QUESTION.IDX"));
    if (db == old_db_ && idx == old_idx_) return "old";
    if (db == new_db && idx == new_idx) return "new";
    return "other bytes";
  }

  // Runs the command killed at each change in turn, then failing at each
  // with EIO and ENOSPC in turn.
  void kill_and_fail_everywhere(const char* what, const std::function<int(Streams)>& command) {
    const std::string err_path = dir_.path() + ".child.err";
    restore();
    changes = kill_at = fail_at = 0;
    ChildRun whole = run_in_child(command, err_path);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(changes, 0);
    const std::string new_db = file_text(dir_.file("QUESTION.DB"));
    const std::string new_idx = file_text(dir_.file("QUESTION.IDX"));
    ASSERT_EQ(state(new_db, new_idx), "new");
    int olds = 0, news = 0, failures = 0;
    int total = 0;  // the changes of a whole run: the kills find it
    for (int mode = 0; mode < 3; ++mode) {
      for (int at = 1; mode == 0 || at <= total; ++at) {
        SCOPED_TRACE(std::string(what) + (mode == 0 ? " killed" : " failing") + " at change " +
                     std::to_string(at));
        restore();
        changes = 0;
        kill_at = mode == 0 ? at : 0;
        fail_at = mode == 0 ? 0 : at;
        error = mode == 1 ? EIO : ENOSPC;
        ChildRun run = run_in_child(command, err_path);
        std::string found = state(new_db, new_idx);
        if (run.status == 0) {
          // A failure the command may pass over (a removal of a file that
          // is not there); a kill beyond the last change.
          EXPECT_EQ(found, "new") << run.err;
          if (mode == 0) {
            total = at - 1;
            break;
          }
          continue;
        }
        ASSERT_TRUE(found == "old" || found == "new") << found << "\n" << run.err;
        (found == "old" ? olds : news)++;
        if (mode != 0) {
          ++failures;
          EXPECT_EQ(run.status, 1) << run.err;
          // A failed run says what failed and takes its work files away.
          EXPECT_NE(run.err.find(error == EIO ? "Input/output error" : "No space left on device"),
                    std::string::npos)
              << run.err;
          EXPECT_EQ(work_dirs(), std::vector<std::string>{}) << run.err;
        }
        ASSERT_LT(at, 100000);
      }
    }
    std::filesystem::remove(err_path);
    EXPECT_GT(olds, 0);
    EXPECT_GT(failures, 0);
    std::printf("%s: %d changes; %d runs cut short left the old table, %d the new one\n", what,
                total, olds, news);
  }

  std::string dump_, old_db_, old_idx_;
};

// The next run cleans what the last killed one left.
TEST_F(RebuildFaultTest, CompactIsAllOrNothing) {
  kill_and_fail_everywhere("compact", [](Streams io) { return run_compact("question", io); });
  ToolRun again = tool({"compact", "question"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
}

TEST_F(RebuildFaultTest, ReindexIsAllOrNothing) {
  kill_and_fail_everywhere("reindex", [](Streams io) { return run_reindex("question", io); });
  ToolRun again = tool({"reindex", "question"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
}

}  // namespace
