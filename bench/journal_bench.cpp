// The journal benchmark's driver: the player records, the two modes, the
// filesystem the files live on, and the table it prints.
//
//   BTREE_BENCH_JOURNAL_OPS=n    operations of the one-per-transaction mode
//                                (default 500)
//   BTREE_BENCH_JOURNAL_BATCH=n  operations of the one-transaction mode
//                                (default 10000)
#include "bench/journal_bench.h"

#include <limits.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <unordered_set>

// Measures adding and updating player records through the table layer with its journal and through
// SQLite, and prints the medians as a Markdown table. For each mode one PlayerSet is generated and
// handed to both sides, so they do the same work on the same data. The runs of a mode are
// collected per promise and engine, reduced by median_of to one result each, and stored in a row;
// the formatting helpers turn rows into cells only after the last mode has finished. A side left
// out by the filter, or an operation that failed, still has its place in the table.
const char* const kPlayerFields[kPlayerFieldCount + 1] = {"usernum", "username", "points",
                                                          "alias",   "date",     nullptr};

namespace {

// The first letter becomes a capital, so min_length must be at least 1 for word[0] to exist. The
// other letters stay lower case.
std::string random_word(std::mt19937_64& rng, int min_length, int max_length) {
  std::uniform_int_distribution<int> length(min_length, max_length);
  std::uniform_int_distribution<int> letter(0, 25);
  std::string word(static_cast<size_t>(length(rng)), 'a');
  for (char& c : word) c = static_cast<char>('a' + letter(rng));
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

// An unset or empty variable gives the fallback. Text without digits parses to 0 and so ends the
// process with status 2, like a number out of range. The upper bound also keeps the cast to
// uint32_t lossless.
uint32_t env_count(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  long v = std::strtol(text, nullptr, 10);
  if (v < 1 || v > 1000000) {
    std::fprintf(stderr, "btree_bench: %s must lie in 1 .. 1000000: %s\n", name, text);
    std::exit(2);
  }
  return static_cast<uint32_t>(v);
}

// The filesystem holding dir: its type as the mount table names it (the
// longest mount point that is a prefix of dir), the device, and the type
// number statfs reports.
std::string filesystem_of(const std::string& dir) {
  char real[PATH_MAX];
  // The mount table lists absolute paths, so symbolic links and relative parts are resolved before
  // comparing. If that fails, dir is used as given.
  std::string path = realpath(dir.c_str(), real) != nullptr ? real : dir;
  std::ifstream mounts("/proc/self/mounts");
  std::string line, best_point, best_type, best_device;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    // The match must end at a component boundary: /home holds /home/x but not /homework. The root
    // needs its own case, because the character after its slash is already part of a name.
    bool prefix = path.compare(0, point.size(), point) == 0 &&
                  (point == "/" || path.size() == point.size() || path[point.size()] == '/');
    // With equal lengths the later line wins, since a later mount on the same point covers the
    // earlier one.
    if (prefix && point.size() >= best_point.size()) {
      best_point = point;
      best_type = type;
      best_device = device;
    }
  }
  struct statfs fs;
  char number[32] = "?";
  if (statfs(path.c_str(), &fs) == 0)
    std::snprintf(number, sizeof number, "0x%lx", static_cast<unsigned long>(fs.f_type));
  if (best_type.empty()) return std::string("statfs type ") + number;
  return best_type + " on " + best_device + " mounted at " + best_point + ", statfs type " + number;
}

// The median of the runs of each operation (the mean of the middle two for
// an even count), with the syncs of the first run (they do not vary); ok
// only when every run was.
JournalResult median_of(const std::vector<JournalResult>& runs) {
  JournalResult m;
  // A side the filter left out has no runs; returning here also keeps the even-count median below
  // from indexing an empty vector.
  if (runs.empty()) return m;
  m = runs.front();
  m.ran = true;
  // Pointers to members let one loop reduce both operations.
  JournalOp JournalResult::*ops[] = {&JournalResult::add, &JournalResult::update};
  for (auto op : ops) {
    std::vector<double> seconds;
    for (const JournalResult& r : runs) {
      seconds.push_back((r.*op).seconds);
      (m.*op).ok = (m.*op).ok && (r.*op).ok;
    }
    // With 3 sorted runs the median is element 1; with 4 it is the mean of elements 1 and 2. Times
    // of failed runs are sorted in too, but ok is then false and the table shows no figure from
    // them.
    std::sort(seconds.begin(), seconds.end());
    size_t k = seconds.size();
    (m.*op).seconds = k % 2 ? seconds[k / 2] : (seconds[k / 2 - 1] + seconds[k / 2]) / 2;
  }
  return m;
}

// Operations per second: 500 operations in 0.25 s give "2000". A time of zero prints "0" rather
// than dividing by it.
std::string rate(const JournalResult& r, const JournalOp& op, uint32_t n) {
  if (!r.ran) return "-";
  if (!op.ok) return "failed";
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", op.seconds > 0 ? n / op.seconds : 0);
  return b;
}

// Two decimals, or two significant digits below 0.1 (a commit's few syncs
// spread over 10,000 operations).
std::string decimal(double v) {
  char b[32];
  // 12 syncs over 10,000 operations are 0.0012, which two fixed decimals would show as 0.00. An
  // exact zero keeps the fixed form.
  std::snprintf(b, sizeof b, v == 0 || v >= 0.1 ? "%.2f" : "%.2g", v);
  return b;
}

// Both sides run the same number of operations, so n cancels and the ratio of rates is the inverse
// ratio of times: engine 0.5 s against SQLite 2 s gives 4.00.
std::string ratio(const JournalOp& engine, const JournalOp& sqlite, bool both_ran) {
  if (!both_ran || !engine.ok || !sqlite.ok || engine.seconds <= 0) return "-";
  return decimal(sqlite.seconds / engine.seconds);
}

std::string per_op(bool ran, uint64_t count, uint32_t n) {
  if (!ran) return "-";
  return decimal(static_cast<double>(count) / n);
}

}  // namespace

// Element i of every values vector and of new_points belongs to player i. All of them are cleared
// or resized first, so a set can be filled again.
void make_players(uint32_t n, uint64_t seed, PlayerSet* set) {
  std::mt19937_64 rng(seed);
  set->n = n;
  for (auto& field : set->values) {
    field.clear();
    field.reserve(n);
  }
  // The user numbers are a shuffled 1 .. n: unique, but not in ascending order by player.
  std::vector<uint32_t> numbers(n);
  for (uint32_t i = 0; i < n; ++i) numbers[i] = i + 1;
  std::shuffle(numbers.begin(), numbers.end(), rng);
  std::uniform_int_distribution<int> points(0, 99999);
  // Days stop at 28 so that the date exists in every month.
  std::uniform_int_distribution<int> month(1, 12), day(1, 28), year(0, 99);
  std::unordered_set<std::string> names;  // user names compare without letter case
  set->new_points.clear();
  for (uint32_t i = 0; i < n; ++i) {
    std::string name;
    // Draws again until the name is new. Every word has one capital followed by lower case
    // letters, so the exact comparison of the set also rules out names differing only in case.
    do name = random_word(rng, 5, 16);
    while (!names.insert(name).second);
    int old_points = points(rng);
    // The amount added lies in 1 .. 99999, so it is never a whole turn of 100000. Old points 99990
    // and a draw of 20 make 100011, which wraps to 11.
    int new_points = (old_points + 1 + points(rng) % 99999) % 100000;  // never the old value
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", month(rng), day(rng), year(rng));
    set->values[kUserNum].push_back(std::to_string(numbers[i]));
    set->values[kUserName].push_back(name);
    set->values[kPoints].push_back(std::to_string(old_points));
    set->values[kAlias].push_back(random_word(rng, 4, 12));
    set->values[kDate].push_back(date);
    set->new_points.push_back(std::to_string(new_points));
  }
  // A separate shuffle of the player indices, so the updates don't follow the order of the values
  // vectors.
  set->update_order.resize(n);
  for (uint32_t i = 0; i < n; ++i) set->update_order[i] = i;
  std::shuffle(set->update_order.begin(), set->update_order.end(), rng);
}

// A setup failure doesn't stop the benchmark: the remaining runs and the table still follow, and
// the failure shows in the return value.
bool run_journal_bench(const std::string& dir, int repeats, const char* only) {
  struct Mode {
    const char* label;
    uint32_t n;
    bool batch;
  };
  const uint32_t single = env_count("BTREE_BENCH_JOURNAL_OPS", 500);
  const uint32_t batch = env_count("BTREE_BENCH_JOURNAL_BATCH", 10000);
  const Mode modes[] = {{"1 transaction per operation", single, false},
                        {"1 transaction for all", batch, true}};
  struct Engine {
    const char* label;
    int buffers;  // 0: the table layer's own pool
  };
  const Engine engines[] = {{"engine 5x512", 0}, {"engine 4000x512", 4000}};
  constexpr int kEngines = sizeof engines / sizeof engines[0];
  // Each promise of the table layer and SQLite's setting that makes the same.
  struct Promise {
    const char* label;
    SyncPromise engine;
    const char* synchronous;
    const char* sqlite_label;
  };
  const Promise promises[] = {{"durable", SyncPromise::kDurable, "EXTRA", "SQLite EXTRA"},
                              {"safe", SyncPromise::kSafe, "FULL", "SQLite FULL"}};
  constexpr int kPromises = sizeof promises / sizeof promises[0];
  // The filter is a case-sensitive substring of either the label or the promise: "5x512" picks one
  // engine pool under both promises, while "safe" picks both pools and SQLite under that promise.
  auto selected = [&](const char* label, const char* promise) {
    return only == nullptr || std::strstr(label, only) != nullptr ||
           std::strstr(promise, only) != nullptr;
  };

  std::printf(
      "\nWith the journal: player records (usernum, username, points, alias, date; indexes on\n"
      "username, points+username and usernum) added, then updated (found by usernum, points\n"
      "changed), through the table layer with its journal, against SQLite %s in\n"
      "journal_mode=DELETE (default page size and cache), each at the same promise: durable\n"
      "(a commit that returned survives a power cut) against synchronous=EXTRA, safe (a power\n"
      "cut may lose the last commit, never damages a file) against synchronous=FULL.\n"
      "engine 5x512 is the table layer's own pool; engine 4000x512 has the bytes of SQLite's\n"
      "default cache. Files in %s: %s.\n"
      "Median of %d interleaved runs. ratio = engine ops/s / SQLite ops/s (above 1: the engine\n"
      "is faster);\n"
      "syncs/op: the engine's syncs of files (fdatasync) and of directories (fsync); SQLite's\n"
      "xSync calls and the directory syncs it asks for when it deletes its journal (a\n"
      "directory sync SQLite's file layer makes inside an xSync is not counted apart).\n\n",
      sqlite3_libversion(), dir.c_str(), filesystem_of(dir).c_str(), repeats);

  bool failed_setup = false;
  std::string table_name = dir + "/players";
  std::string sqlite_path = dir + "/players.sqlite";
  struct Row {
    // Points into the local modes array, which outlives the rows.
    const Mode* mode;
    JournalResult engine[kPromises][kEngines];
    JournalResult sqlite[kPromises];
  };
  std::vector<JournalResult> engine_runs[kPromises][kEngines], sqlite_runs[kPromises];
  std::vector<Row> rows;
  for (const Mode& mode : modes) {
    PlayerSet set;
    // The seed depends only on the mode's size, so repeating the benchmark with the same size
    // draws the same players.
    make_players(mode.n, 0x9a7e0000u + mode.n, &set);
    Row row{&mode, {}, {}};
    for (int p = 0; p < kPromises; ++p) {
      // The vectors are shared by the modes; without clearing, the second mode's medians would
      // include the first mode's runs.
      for (auto& runs : engine_runs[p]) runs.clear();
      sqlite_runs[p].clear();
    }
    // Repetition is the outer loop, so a slow change in the machine's load spreads over all sides
    // instead of falling on one.
    for (int rep = 0; rep < repeats; ++rep) {
      for (int p = 0; p < kPromises; ++p) {
        const Promise& promise = promises[p];
        for (int e = 0; e < kEngines; ++e) {
          if (!selected(engines[e].label, promise.label)) continue;
          // Progress goes to stderr, so the table on stdout can be redirected by itself.
          std::fprintf(stderr, "journal, %s (%u): %s %s, run %d of %d\n", mode.label, mode.n,
                       engines[e].label, promise.label, rep + 1, repeats);
          JournalResult run;
          // The |= always evaluates the call, so runs after a failure are still made; a
          // short-circuiting || written after the flag would skip them.
          failed_setup |= !run_table_side(set, table_name.c_str(), engines[e].buffers, mode.batch,
                                          promise.engine, &run);
          engine_runs[p][e].push_back(run);
        }
        if (selected(promise.sqlite_label, promise.label)) {
          std::fprintf(stderr, "journal, %s (%u): %s, run %d of %d\n", mode.label, mode.n,
                       promise.sqlite_label, rep + 1, repeats);
          JournalResult run;
          failed_setup |= !run_sqlite_journal_side(set, sqlite_path.c_str(), mode.batch,
                                                   promise.synchronous, &run);
          sqlite_runs[p].push_back(run);
        }
      }
    }
    for (int p = 0; p < kPromises; ++p) {
      for (int e = 0; e < kEngines; ++e) row.engine[p][e] = median_of(engine_runs[p][e]);
      row.sqlite[p] = median_of(sqlite_runs[p]);
    }
    rows.push_back(row);
  }

  std::printf(
      "| mode | operations | operation | promise | engine pool | engine ops/s | SQLite | SQLite"
      " ops/s | ratio | engine file syncs/op | engine directory syncs/op | SQLite xSync/op |"
      " SQLite directory syncs/op |\n");
  std::printf("|---|---:|---|---|---|---:|---|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& r : rows)
    for (int op = 0; op < 2; ++op)
      for (int p = 0; p < kPromises; ++p)
        for (int e = 0; e < kEngines; ++e) {
          // SQLite has one result per promise, so its figures repeat on the line of each engine
          // pool and every line carries its own ratio.
          const JournalResult& en = r.engine[p][e];
          const JournalResult& sq = r.sqlite[p];
          const JournalOp& eo = op == 0 ? en.add : en.update;
          const JournalOp& so = op == 0 ? sq.add : sq.update;
          // The strings returned by the helpers are temporaries that live until the end of this
          // statement, which keeps their c_str() pointers valid for printf. Sync counts of a
          // failed operation print as "-".
          std::printf("| %s | %u | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                      r.mode->label, r.mode->n, op == 0 ? "add" : "update", promises[p].label,
                      engines[e].label, rate(en, eo, r.mode->n).c_str(), promises[p].synchronous,
                      rate(sq, so, r.mode->n).c_str(), ratio(eo, so, en.ran && sq.ran).c_str(),
                      per_op(en.ran && eo.ok, eo.file_syncs, r.mode->n).c_str(),
                      per_op(en.ran && eo.ok, eo.directory_syncs, r.mode->n).c_str(),
                      per_op(sq.ran && so.ok, so.file_syncs, r.mode->n).c_str(),
                      per_op(sq.ran && so.ok, so.directory_syncs, r.mode->n).c_str());
        }
  return !failed_setup;
}
