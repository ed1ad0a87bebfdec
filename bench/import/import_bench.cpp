// The SysOp's bulk import of questions: `trivia-db questions import` of a
// CSV file of N questions (1,000, 10,000 and 100,000 unless given) into an
// empty standard bank and into one of 100,000 questions (also with
// --allow-duplicates: every row stored, although the bank is still read to
// name the questions it holds already in the warnings), under each of the
// three promises of TRIVIA_DB_SYNC, against the sqlite3 program's `.import`
// of the same file into a table with an integer number index and a
// (difficulty, number) index, in its default rollback journal with the
// synchronous setting of the same promise (kPromises). Both run as
// whole processes; their time and peak memory (maximum resident set) are
// taken from wait4. Every measurement runs `repeat` times, interleaved; the
// median is shown.
//
//   build/import_bench [repeat [N ...]]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "door/schema.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 0;
  long max_rss_kib = 0;
  bool ok = false;
};

// Runs argv with TRIVIA_DB_SYNC set to sync_setting in dir; its wall time
// and peak memory.
Run run_process(const std::vector<std::string>& argv, const std::string& dir,
                const char* sync_setting) {
  Run r;
  std::fflush(nullptr);  // the child must not write the parent's buffers again
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TRIVIA_DB_SYNC", sync_setting, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, 1) < 0 || dup2(null_fd, 2) < 0) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.max_rss_kib = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// A CSV file of n questions numbered from first, question texts of 7 to
// 25 words.
void write_csv(const std::string& path, int n, int first, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> word(0, 19), count(6, 24), level(1, 3), retries(1, 5);
  static const char* const kWords[] = {"river", "planet",   "king",   "ocean",  "island",
                                       "song",  "mountain", "city",   "film",   "war",
                                       "novel", "metal",    "queen",  "desert", "bridge",
                                       "comet", "painter",  "empire", "forest", "ship"};
  std::ofstream out(path);
  out << "number,question,answer,hint1,keyw1,keyw2,retries,difficulty\n";
  for (int i = 0; i < n; ++i) {
    std::string q = "Which";
    for (int k = count(rng); k > 0; --k) q += std::string(" ") + kWords[word(rng)];
    out << first + i << "," << q << " is number " << i << "?," << kWords[word(rng)] << " " << i
        << ",A " << kWords[word(rng)] << "," << kWords[word(rng)] << "," << kWords[word(rng)] << ","
        << retries(rng) << "," << level(rng) << "\n";
  }
}

bool create_bank(const std::string& dir) {
  fs::create_directories(dir);
  std::string name = dir + "/" + question_schema.name;
  Table* t = tbl_create(name.c_str(), 0, question_schema.fields);
  if (!t) return false;
  bool ok = tbl_begin(t) == kTblDone;
  for (const IndexSchema* i = question_schema.indexes; ok && i->name; ++i)
    ok = tbl_create_index(t, i->name, i->key_fields) == kTblDone;
  ok = ok && tbl_commit(t) == kTblDone;
  return tbl_close(t) == kTblDone && ok;
}

const char kSqliteSchema[] =
    "CREATE TABLE q(number INTEGER, question TEXT, answer TEXT, hint1 TEXT, keyw1 TEXT, "
    "keyw2 TEXT, retries INTEGER, difficulty INTEGER);"
    "CREATE INDEX q_number ON q(number); CREATE INDEX q_level ON q(difficulty, number);";

// A promise of the commit and its twin in SQLite. Durable: a commit that
// returned survives a power cut (SQLite's EXTRA also syncs the directory
// once its journal is removed). Safe: a power cut may lose the last commit
// but leaves no file damaged (SQLite's FULL). Off: no syncs.
struct Promise {
  const char* label;
  const char* trivia_db_sync;  // TRIVIA_DB_SYNC
  const char* sqlite_pragma;
};
constexpr Promise kPromises[] = {
    {"durable", "on", "PRAGMA synchronous=EXTRA;"},
    {"safe", "safe", "PRAGMA synchronous=FULL;"},
    {"off", "off", "PRAGMA synchronous=OFF;"},
};
constexpr const Promise& kNoSyncs = kPromises[2];

std::vector<std::string> sqlite_import(const std::string& db, const std::string& csv,
                                       const Promise& promise) {
  return {"sqlite3", db, promise.sqlite_pragma, ".import --csv --skip 1 " + csv + " q"};
}

void copy_dir(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    fs::copy_file(e.path(), to / e.path().filename());
}

// What a file is imported into.
enum class Into { kEmpty, kBank, kBankAllowingDuplicates };
const char* const kIntoNames[] = {"empty", "100,000", "100,000, --allow-duplicates"};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t k = v.size();
  return k == 0 ? 0 : (k % 2 ? v[k / 2] : (v[k / 2 - 1] + v[k / 2]) / 2);
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  const int kBase = 100000;
  std::string tool = (fs::canonical("/proc/self/exe").parent_path() / "trivia-db").string();
  std::string root = (fs::temp_directory_path() / ("import_bench." + std::to_string(getpid())));
  fs::create_directories(root);

  // The bank and the SQLite database of 100,000 questions the second
  // target starts from.
  std::string base_csv = root + "/base.csv";
  write_csv(base_csv, kBase, 1, 1);
  std::string base_bank = root + "/base_bank", base_db = root + "/base.sqlite";
  bool ok = create_bank(base_bank);
  ok = ok && run_process({tool, "questions", "import", "standard", base_csv}, base_bank, "off").ok;
  ok = ok && run_process({"sqlite3", base_db, kSqliteSchema}, root, "off").ok;
  ok = ok && run_process(sqlite_import(base_db, base_csv, kNoSyncs), root, "off").ok;
  if (!ok) {
    std::fprintf(stderr, "import_bench: the bank of %d questions could not be made\n", kBase);
    fs::remove_all(root);
    return 1;
  }
  tbl_shutdown();

  std::printf(
      "\nImport of N questions from a CSV file: trivia-db questions import against sqlite3 "
      ".import into a table with a number index and a (difficulty, number) index, as whole "
      "processes; median of %d interleaved runs; ratio = sqlite3 time / trivia-db time (above "
      "1: trivia-db is faster); peak memory = maximum resident set.\n\n",
      repeat);
  std::printf(
      "| N | into | syncs | trivia-db s | sqlite3 s | ratio | trivia-db peak MiB | sqlite3 peak "
      "MiB |\n|---:|---|---|---:|---:|---:|---:|---:|\n");
  for (int n : sizes) {
    std::string csv = root + "/in.csv";
    write_csv(csv, n, 2 * kBase + 1, 2 + n);  // numbers after the bank's
    for (Into into : {Into::kEmpty, Into::kBank, Into::kBankAllowingDuplicates}) {
      bool into_base = into != Into::kEmpty;
      for (const Promise& promise : kPromises) {
        std::vector<double> tool_s, sqlite_s;
        long tool_rss = 0, sqlite_rss = 0;
        bool all_ok = true;
        for (int rep = 0; rep < repeat; ++rep) {
          std::string bank = root + "/bank", db = root + "/q.sqlite";
          fs::remove(db);
          if (into_base) {
            copy_dir(base_bank, bank);
            fs::copy_file(base_db, db);
          } else {
            fs::remove_all(bank);
            all_ok = all_ok && create_bank(bank) &&
                     run_process({"sqlite3", db, kSqliteSchema}, root, "off").ok;
          }
          const char* sync = promise.trivia_db_sync;
          std::vector<std::string> import = {tool, "questions", "import", "standard", csv};
          if (into == Into::kBankAllowingDuplicates) import.push_back("--allow-duplicates");
          Run t = run_process(import, bank, sync);
          Run s = run_process(sqlite_import(db, csv, promise), root, sync);
          all_ok = all_ok && t.ok && s.ok;
          tool_s.push_back(t.seconds);
          sqlite_s.push_back(s.seconds);
          tool_rss = std::max(tool_rss, t.max_rss_kib);
          sqlite_rss = std::max(sqlite_rss, s.max_rss_kib);
        }
        double tm = median(tool_s), sm = median(sqlite_s);
        if (!all_ok)
          std::printf("| %d | %s | %s | failed | | | | |\n", n, kIntoNames[int(into)],
                      promise.label);
        else
          std::printf("| %d | %s | %s | %.3f | %.3f | %.2f | %.1f | %.1f |\n", n,
                      kIntoNames[int(into)], promise.label, tm, sm, tm > 0 ? sm / tm : 0,
                      tool_rss / 1024.0, sqlite_rss / 1024.0);
        std::fflush(stdout);
      }
    }
  }
  fs::remove_all(root);
  return 0;
}
