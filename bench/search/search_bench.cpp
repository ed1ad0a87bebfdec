// The search of a question bank by words (door/question_search.h) on a bank
// of N questions (default 100,000), against what a SysOp could use instead:
// SQLite over the same rows, once with LIKE on the joined texts (a scan, as
// the search is) and once with a full-text index (FTS5, prefix queries),
// whose build time is shown apart. Every query runs `repeat` times,
// interleaved; the median and the best are shown.
//
//   build/search_bench [N] [repeat]
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "door/question_search.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps fractions of a millisecond, which the shortest queries need.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A made-up vocabulary: 2,000 words of two to four syllables, and a few
// words the queries look for, spread at known rates.
std::vector<std::string> vocabulary() {
  // Syllables 0 and 1 together give "kalo", so that query can hit at the start of a word or inside
  // one. No syllable has an "h", so "nothing" is never in the bank.
  const char* syllables[] = {"ka",  "lo",  "mi",  "ter", "san", "do", "ri",  "vel", "na", "po",
                             "qua", "sel", "tor", "bin", "ex",  "lu", "mar", "zen", "fi", "gal"};
  std::vector<std::string> words;
  uint32_t seed = 12345;
  // A linear congruential generator on wrapping 32-bit arithmetic. The comma returns the second
  // expression, 15 bits of the new seed (0 .. 32767). The seed is fixed, so each run builds the
  // same words; repeats among them are not filtered out.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  while (words.size() < 2000) {
    std::string w;
    int n = 2 + int(next() % 3);
    for (int i = 0; i < n; ++i) w += syllables[next() % 20];
    words.push_back(w);
  }
  return words;
}

struct Bank {
  std::vector<std::vector<std::string>> rows;  // in the table's field order
};

// make_bank fills its rows by position in this list and build_sqlite picks fields by the same
// positions, so a field added or moved here must be followed in both.
const char* const kFields[] = {"Number",    "Question1", "Question2", "Question3", "Question4",
                               "Question5", "Answer1",   "keyw1",     "keyw2",     "keyw3",
                               "keyw4",     "keyw5",     "keyw6",     "retries",   "hint1",
                               "hint2",     "difflevel", nullptr};

// Builds the same bank for the same count. Texts have 8 to 17 vocabulary words, plus the planted
// ones, which come from the question's number and not from chance.
Bank make_bank(int count) {
  std::vector<std::string> words = vocabulary();
  Bank bank;
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int n = 1; n <= count; ++n) {
    std::string text;
    int length = 8 + int(next() % 10);
    for (int i = 0; i < length; ++i) {
      if (!text.empty()) text += ' ';
      text += words[next() % words.size()];
    }
    // One question in 100 is about the Red Planet, one in 10,000 names it
    // as "Barsoom".
    if (n % 100 == 0) text += " red planet";
    // Multiples of 10,000 are multiples of 100 too, so these questions hold all three planted
    // words. With 100,000 questions, 1,000 have "red planet" and 10 of those also "barsoom".
    if (n % 10000 == 0) text += " barsoom";
    std::vector<std::string> row(16);
    // Eight digits for any count below 90,000,000, so the numbers sort the same as text and as
    // integers.
    row[0] = std::to_string(10000000 + n);
    // Wrapped onto 60-character lines as the form stores them.
    size_t line = 1, at = 0;
    // Five lines are enough: a text has at most 239 characters, and as no word exceeds 12 letters,
    // a line that is broken takes at least 48 of them and drops one space.
    while (at < text.size() && line <= 5) {
      size_t end = std::min(text.size(), at + 60);
      if (end < text.size()) {
        // Looks back from the 60th character for the last space. One at exactly `end` counts,
        // which allows a full line of 60; a word with no space before it would be cut at 60.
        size_t space = text.rfind(' ', end);
        if (space != std::string::npos && space > at) end = space;
      }
      row[line++] = text.substr(at, end - at);
      // Skips the space the line was broken at, so the next line starts with a letter.
      at = end + (end < text.size() && text[end] == ' ' ? 1 : 0);
    }
    row[6] = words[next() % words.size()];
    for (int k = 7; k <= 12; ++k) row[size_t(k)] = words[next() % words.size()];
    row[13] = "3";
    row[14] = "Hint " + words[next() % words.size()];
    row[15] = "";
    // The row had 16 fields; this adds the seventeenth, difflevel, from 1 to 3.
    row.push_back(std::to_string(1 + next() % 3));
    bank.rows.push_back(std::move(row));
  }
  return bank;
}

// Adds all rows in one transaction and closes the table, which main then opens again read-only.
bool build_engine(const Bank& bank, const std::string& name) {
  Table* t = tbl_create(name.c_str(), 0, kFields);
  if (t == nullptr) return false;
  const char* number[] = {"Number", nullptr};
  const char* difficulty[] = {"difflevel", "Number", nullptr};
  if (tbl_create_index(t, "Number", number) != kTblDone ||
      tbl_create_index(t, "difficulty", difficulty) != kTblDone || tbl_begin(t) != kTblDone)
    return false;
  std::vector<const char*> values;
  for (const auto& row : bank.rows) {
    values.clear();
    // The pointers refer to strings owned by the bank, which outlive the tbl_add call; the list
    // ends with a null, as kFields does.
    for (const std::string& v : row) values.push_back(v.c_str());
    values.push_back(nullptr);
    if (tbl_add(t, nullptr, values.data()) != kTblDone) return false;
  }
  return tbl_commit(t) == kTblDone && tbl_close(t) == kTblDone;
}

bool exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "search_bench: SQLite: %s\n", error ? error : "?");
  sqlite3_free(error);
  return false;
}

// Loads the joined texts first and builds the full-text index from them afterwards, so that
// fts_build_ms covers the index alone.
bool build_sqlite(const Bank& bank, sqlite3* db, double* fts_build_ms) {
  if (!exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") ||
      !exec(db, "CREATE TABLE q(number INTEGER PRIMARY KEY, text TEXT);") || !exec(db, "BEGIN"))
    return false;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO q VALUES(?, ?)", -1, &insert, nullptr);
  for (const auto& row : bank.rows) {
    std::string text;
    for (size_t f = 1; f <= 15; ++f) {
      if (f == 13) continue;  // retries
      text += row[f];
      // The space keeps the last word of one field apart from the first of the next, and puts back
      // the one dropped at a line break.
      text += ' ';
    }
    // Takes off the offset make_bank added: 10000042 becomes row 42. As the integer primary key
    // this is also the rowid the full-text index refers to.
    sqlite3_bind_int64(insert, 1, std::atoll(row[0].c_str()) - 10000000);
    // `text` is gone after this pass of the loop, so SQLite is told to make its own copy.
    sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) return false;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (!exec(db, "COMMIT")) return false;
  Clock::time_point start = Clock::now();
  // The index names q as its content table, so it keeps no second copy of the texts; 'rebuild'
  // reads them from q.
  bool ok = exec(db,
                 "CREATE VIRTUAL TABLE f USING fts5(text, content='q', content_rowid='number');"
                 "INSERT INTO f(f) VALUES('rebuild');");
  *fts_build_ms = ms_since(start);
  return ok;
}

// Rows a prepared query gives.
size_t run_query(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return SIZE_MAX;
  size_t rows = 0;
  while (sqlite3_step(s) == SQLITE_ROW) ++rows;
  sqlite3_finalize(s);
  return rows;
}

struct Timing {
  std::vector<double> ms;
  size_t matches = 0;
  // Sorts in place and takes the element at size / 2: the third of 5 runs, the upper middle one of
  // an even number. Needs at least one run, which main ensures by refusing a repeat below 1.
  double median() {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  }
  // Searches the whole list instead of relying on median's sort, as the two are called as
  // arguments of one printf, in no fixed order.
  double best() { return *std::min_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  int repeat = argc > 2 ? std::atoi(argv[2]) : 5;
  // atoi gives 0 for text that is no number, so that ends here as well.
  if (count < 1 || repeat < 1) {
    std::fprintf(stderr, "usage: search_bench [N] [repeat]\n");
    return 2;
  }
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("search_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The table and the SQLite file are named without a path, so both land in this directory, which
  // carries the process id to keep parallel runs apart.
  std::filesystem::current_path(dir);
  tbl_set_durable(false);
  Bank bank = make_bank(count);
  sqlite3* db = nullptr;
  double fts_build = 0;
  // The order matters: build_sqlite needs the connection opened just before it.
  if (!build_engine(bank, "question") || sqlite3_open("q.sqlite", &db) != SQLITE_OK ||
      !build_sqlite(bank, db, &fts_build)) {
    std::fprintf(stderr, "search_bench: building the banks failed\n");
    return 1;
  }
  bank.rows.clear();
  Table* table = tbl_open_read_only("question");
  if (table == nullptr) return 1;

  struct Query {
    const char* words;  // as the SysOp types them
    const char* like;   // the LIKE conditions
    // Several prefixes side by side must all match, as the AND does for LIKE. LIKE also finds a
    // text inside a word, where a prefix query does not, so the match counts may differ.
    const char* match;  // the FTS5 query
  } queries[] = {
      {"red planet", "text LIKE '%red%' AND text LIKE '%planet%'", "red* planet*"},
      {"barsoom", "text LIKE '%barsoom%'", "barsoom*"},
      {"kalo", "text LIKE '%kalo%'", "kalo*"},
      {"nothing", "text LIKE '%nothing%'", "nothing*"},
  };
  const size_t n = std::size(queries);
  std::vector<Timing> engine(n), like(n), fts(n);
  for (int run = 0; run < repeat; ++run) {
    for (size_t i = 0; i < n; ++i) {
      SearchWords words;
      // Splitting the typed words is left out of the engine's time.
      search_words(queries[i].words, &words);
      std::vector<int32_t> numbers;
      Clock::time_point start = Clock::now();
      if (question_search(table, words, &numbers) != kTblDone) return 1;
      engine[i].ms.push_back(ms_since(start));
      engine[i].matches = numbers.size();

      start = Clock::now();
      // A pattern that starts with % cannot use an index, so each row is read. Ordering by number
      // costs no sort, since it is the rowid.
      like[i].matches = run_query(
          db, std::string("SELECT number FROM q WHERE ") + queries[i].like + " ORDER BY number");
      like[i].ms.push_back(ms_since(start));

      start = Clock::now();
      // The query text is put between single quotes, so an entry added to the list must not
      // contain one.
      fts[i].matches = run_query(db, std::string("SELECT rowid FROM f WHERE f MATCH '") +
                                         queries[i].match + "' ORDER BY rowid");
      fts[i].ms.push_back(ms_since(start));
    }
  }
  tbl_close(table);
  sqlite3_close(db);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("Search of %d questions, %d runs (interleaved), milliseconds: median (best)\n\n",
              count, repeat);
  std::printf("| words | matches (engine / LIKE / FTS5) | engine | SQLite LIKE | SQLite FTS5 |\n");
  std::printf("|---|---:|---:|---:|---:|\n");
  for (size_t i = 0; i < n; ++i)
    std::printf("| %s | %zu / %zu / %zu | %.1f (%.1f) | %.1f (%.1f) | %.2f (%.2f) |\n",
                queries[i].words, engine[i].matches, like[i].matches, fts[i].matches,
                engine[i].median(), engine[i].best(), like[i].median(), like[i].best(),
                fts[i].median(), fts[i].best());
  // Linux gives ru_maxrss in KiB. As a peak it includes the bank held in memory during the build,
  // not just the searches.
  std::printf("\nFTS5 index build: %.0f ms; peak resident memory of the whole run %ld KiB\n",
              fts_build, usage.ru_maxrss);
  // Leaves the directory before it is removed.
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
