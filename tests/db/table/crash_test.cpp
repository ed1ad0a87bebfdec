// A program killed (SIGKILL) at a random moment while it writes a table:
// the next open rolls the interrupted change back, every change it had
// committed is there, and the table is sound. For every even seed a reader
// (tbl_open_read_only) opens the table first and must find the same; for
// every third the files have lower-case names.
//
// The number of runs is TRIVIA_CRASH_RUNS (40 by default; `make
// crash-test` runs many more), the first seed TRIVIA_CRASH_SEED (1), so a
// failing run can be repeated alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "db/table/table.h"
#include "tests/support/crash_workload.h"
#include "tests/support/data_dir.h"
#include "tests/support/file_damage.h"

namespace {

int environment_number(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : otherwise;
}

// What the workload's process tells the test, one message per unit.
struct Message {
  int32_t unit;  // the unit, or -1 before the first one
  int32_t committed;
  char failure[200];
};
static_assert(sizeof(Message) < PIPE_BUF, "a message reaches the pipe whole");

void send(int fd, int unit, const std::string& failure) {
  Message m{};
  m.unit = unit;
  m.committed = failure.empty();
  std::strncpy(m.failure, failure.c_str(), sizeof m.failure - 1);
  ssize_t ignored = write(fd, &m, sizeof m);
  (void)ignored;
}

// The workload's process: runs every unit with durability off and
// reports each one that committed.
[[noreturn]] void run_workload_process(const std::string& name, const WorkPlan& plan, int fd) {
  tbl_set_durable(false);
  Table* table = tbl_open(name.c_str());
  if (table == nullptr) {
    send(fd, -1, "tbl_open failed, tbl_error " + std::to_string(tbl_error));
    _exit(2);
  }
  for (size_t u = 0; u < plan.units.size(); ++u) {
    std::string failure = run_unit(table, plan.units[u]);
    send(fd, int(u), failure);
    if (!failure.empty()) _exit(3);
  }
  if (tbl_close(table) != kTblDone) {
    send(fd, int(plan.units.size()), "tbl_close failed");
    _exit(4);
  }
  _exit(0);
}

// Reads one message; false at the end of the pipe.
bool receive(int fd, Message* m) {
  size_t got = 0;
  while (got < sizeof *m) {
    ssize_t n = read(fd, reinterpret_cast<char*>(m) + got, sizeof *m - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

TEST(CrashTest, AKilledWriterLosesNothingItCommittedAndLeavesNoHalfChange) {
  const int runs = environment_number("TRIVIA_CRASH_RUNS", 40);
  const int first_seed = environment_number("TRIVIA_CRASH_SEED", 1);
  int killed = 0, finished = 0, whole = 0, rolled_back = 0, journals = 0, failures = 0;
  for (int run = 0; run < runs && failures < 5; ++run) {
    const uint64_t seed = uint64_t(first_seed + run);
    SCOPED_TRACE("TRIVIA_CRASH_SEED=" + std::to_string(seed) + " TRIVIA_CRASH_RUNS=1");
    WorkloadOptions options;
    options.seed = seed;
    options.units = 120;
    WorkPlan plan = plan_workload(options);
    DataDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string name = dir.table("userfile");
    tbl_set_durable(false);
    ASSERT_EQ(create_crash_table(name, plan), "");
    ASSERT_EQ(tbl_shutdown(), kTblDone);
    if (seed % 3 == 0) {
      // Files named in lower case, as another system may have left them.
      std::filesystem::rename(dir.file("USERFILE.DB"), dir.file("userfile.db"));
      std::filesystem::rename(dir.file("USERFILE.IDX"), dir.file("userfile.idx"));
    }

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      run_workload_process(name, plan, pipe_fds[1]);
    }
    close(pipe_fds[1]);

    // Kill after a random number of committed units and a random delay.
    Rng rng{seed * 7919};
    const int kill_after = int(rng.below(uint32_t(plan.units.size()) + 1));
    const useconds_t delay = rng.below(4) == 0 ? 0 : useconds_t(rng.below(800));
    int committed = -1;
    std::string failure;
    Message m;
    bool open = true;
    while (committed + 1 < kill_after && (open = receive(pipe_fds[0], &m))) {
      if (!m.committed)
        failure = m.failure;
      else
        committed = m.unit;
    }
    if (open) {
      if (delay > 0) usleep(delay);
      kill(child, SIGKILL);
    }
    while (receive(pipe_fds[0], &m)) {
      if (!m.committed)
        failure = m.failure;
      else if (m.unit < int(plan.units.size()))
        committed = m.unit;
    }
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!failure.empty()) {
      ADD_FAILURE() << "the workload failed after unit " << committed << ": " << failure;
      ++failures;
      continue;
    }
    if (WIFSIGNALED(status)) {
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
      ++killed;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      ++finished;
    }

    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().extension() == ".JNL") ++journals;
    const int next = committed + 1;
    const bool interrupted = next < int(plan.units.size());
    CrashModel before = plan.after(committed);
    CrashModel after = plan.after(next);
    bool was_whole = false;
    std::string check = check_recovered_table(name, before, interrupted ? &after : nullptr,
                                              &was_whole, seed % 2 == 0);
    EXPECT_EQ(check, "") << "killed after unit " << committed << " committed, during unit " << next
                         << " (" << (interrupted ? describe_unit(plan.units[size_t(next)]) : "none")
                         << ")";
    if (!check.empty()) ++failures;
    if (interrupted && check.empty()) ++(was_whole ? whole : rolled_back);
    tbl_shutdown();
  }
  tbl_set_durable(true);
  std::printf(
      "%d runs: %d killed, %d finished, %d left a journal to roll back; the unit after the "
      "last report was found whole %d times, not begun or rolled back %d times\n",
      runs, killed, finished, journals, whole, rolled_back);
}

}  // namespace
