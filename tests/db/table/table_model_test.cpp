// Random adds, updates and walks checked against a model of the live
// records, the free blocks of the .DB file and the keys of the .IDX file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "db/table/table.h"
#include "tests/db/table/table_engine_fixture.h"

namespace {

const char* const kFields[] = {"key", "grp", "pad", nullptr};
// Offset of the first record block; the 12 bytes are the three field names, each three letters and
// a NUL.
constexpr int32_t kFirst = 4 + 12;
using Record = std::vector<std::string>;  // key, grp, pad

unsigned char fold(unsigned char c) {
  // Only ASCII letters change, so the index byte and the NULs inside a key keep their values.
  return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Key order of the engine's default comparator.
bool folded_less(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  }
  // When one key is a prefix of the other, the shorter one sorts first.
  return a.size() < b.size();
}

std::vector<unsigned char> folded(std::vector<unsigned char> key) {
  for (unsigned char& c : key) c = fold(c);
  return key;
}

std::string lower(std::string s) {
  // The cast to unsigned char matters because tolower is undefined for negative char values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Applies each random change to the engine first and then to live_, so the model holds what the
// files and indexes should contain. The test must set table_ and create both named indexes before
// it calls the helpers.
class TableModelTest : public TableTest {
 protected:
  // The fixed seed makes every run draw the same sequence, so a failing step can be repeated.
  // Adding, removing or reordering a pick() call changes all the draws after it.
  std::mt19937 random_{20241222};
  std::map<std::string, Record> live_;  // by lower-case key
  Table* table_ = nullptr;
  int next_key_ = 0;
  int reused_ = 0;        // adds placed in free space
  size_t most_free_ = 0;  // largest number of free blocks seen

  // Gives 0 to n - 1; n must be positive, since 0 would divide by zero.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::string mixed_case(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
      if (pick(2)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
  }
  std::string pad(int length) {
    std::string out(length, 'p');
    for (char& c : out) c = static_cast<char>('a' + pick(26));
    return out;
  }
  // One pad in ten has 150 to 349 characters and the rest have 0 to 39, which makes block sizes
  // vary widely.
  int pad_length() { return pick(10) == 0 ? 150 + pick(200) : pick(40); }
  // The counter keeps keys distinct even when letter case is ignored, so no two records compete
  // for one entry in live_.
  std::string new_key() { return mixed_case("key" + std::to_string(next_key_++)); }
  // With only three groups, many records share one, and the key part has to decide their order in
  // "Grp".
  std::string group() { return mixed_case(std::string(1, static_cast<char>('a' + pick(3)))); }
  TableIndex* index(const char* name) {
    TableIndex* found = tbl_index(table_, name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  void add() {
    // Braced initializers are evaluated left to right, so the random draws happen in a fixed
    // order.
    Record record = {new_key(), group(), pad(pad_length())};
    // The null entry makes about a quarter of the adds pass no index to tbl_add.
    const char* names[] = {nullptr, "Key", "Grp", "Physical Index"};
    const char* given = names[pick(4)];
    TableIndex* at = given ? index(given) : nullptr;
    long end = file_size(path("MODEL.DB"));
    ASSERT_EQ(tbl_add(table_, at, Values(record)), kTblDone);
    // An unchanged file length means that the record went into an existing free block instead of
    // being appended.
    if (file_size(path("MODEL.DB")) == end) ++reused_;
    if (at) {
      // The index passed to tbl_add must be left standing on the new record.
      EXPECT_EQ(read_record(table_, at), record);
    }
    live_[lower(record[0])] = record;
  }

  // Positions some index on the record of key and returns it.
  TableIndex* position_on(const Record& record) {
    switch (pick(3)) {
      case 0: {
        TableIndex* key = index("Key");
        // The key is looked up in freshly mixed letter case, so this succeeds only if the search
        // ignores case.
        EXPECT_EQ(tbl_find(table_, key, Values{mixed_case(lower(record[0]))}), kTblFound);
        return key;
      }
      case 1: {
        TableIndex* grp = index("Grp");
        EXPECT_EQ(tbl_find(table_, grp, Values{lower(record[1]), record[0]}), kTblFound);
        return grp;
      }
      default: {
        TableIndex* physical = index("Physical Index");
        // There is no key to search for here, so the walk compares whole records until it meets
        // the wanted one.
        for (int r = tbl_first(table_, physical); r == kTblDone; r = tbl_next(table_, physical)) {
          if (read_record(table_, physical) == record) return physical;
        }
        ADD_FAILURE() << "record not in physical order: " << record[0];
        return physical;
      }
    }
  }

  void update() {
    auto it = live_.begin();
    // Needs at least one live record, because pick(0) would divide by zero; the test loop adds
    // whenever live_ is empty.
    std::advance(it, pick(static_cast<int>(live_.size())));
    Record old = it->second;
    TableIndex* at = position_on(old);
    Record changed = old;
    if (pick(4) == 0) changed[0] = new_key();
    if (pick(2)) changed[1] = group();
    // Chooses the new pad length: for an old pad of 10 it is 10, 11 to 70, or 0 to 10. A new key
    // with more digits can still change the record size in the first case.
    switch (pick(3)) {
      case 0:
        changed[2] = pad(static_cast<int>(old[2].size()));
        break;  // same size
      case 1:
        changed[2] = pad(static_cast<int>(old[2].size()) + 1 + pick(60));
        break;
      default:
        // The + 1 keeps the argument of pick() positive when the old pad is empty.
        changed[2] = pad(pick(static_cast<int>(old[2].size()) + 1));
        break;
    }
    ASSERT_EQ(tbl_update(table_, at, Values(changed)), kTblDone) << tbl_error;
    // Erase before storing: if the key did not change, the opposite order would delete the updated
    // record.
    live_.erase(it);
    live_[lower(changed[0])] = changed;
  }

  // The record whose block starts at address in the .DB file.
  static bool record_at(const std::vector<unsigned char>& db, int32_t address, Record* out) {
    if (address < kFirst || static_cast<size_t>(address) + 2 > db.size()) return false;
    int16_t word = word_at(db, address);
    // A negative word marks a free block and zero ends the record area, so neither holds a record;
    // the block must also lie wholly inside the file.
    if (word <= 0 || static_cast<size_t>(address) + 2 + word > db.size()) return false;
    out->clear();
    size_t at = static_cast<size_t>(address) + 2, end = at + static_cast<size_t>(word);
    // Stops after three fields because a block may be slightly longer than its record, and the
    // leftover bytes are not a field. An empty pad still counts, as its NUL lies before end.
    for (int i = 0; i < 3 && at < end; ++i) {
      size_t stop = at;
      while (stop < end && db[stop]) ++stop;
      out->emplace_back(db.begin() + static_cast<long>(at), db.begin() + static_cast<long>(stop));
      at = stop + 1;
    }
    return out->size() == 3;
  }

  // The map matches the free blocks, and each named index has exactly one
  // data key per live record, mapping to that record.
  void check_files() {
    // Reads the files while the table may still be open, so every engine call must already have
    // written its changes out.
    std::string idx = path("MODEL.IDX");
    std::map<int32_t, int> map = free_map(idx);
    EXPECT_EQ(map, free_blocks(path("MODEL.DB"), kFirst));
    most_free_ = std::max(most_free_, map.size());
    std::vector<unsigned char> db = read_bytes(path("MODEL.DB"));
    std::map<int, std::vector<std::string>> keys_by_index;
    for (const IdxEntry& e : idx_entries(idx)) {
      // Skips entries that are not data keys; 0xFE and 0xFF start the keys that describe free
      // blocks.
      if (e.key.empty() || e.key[0] == 0x00 || e.key[0] >= 0xFE) continue;
      ASSERT_TRUE(e.key[0] == 1 || e.key[0] == 2) << int{e.key[0]};
      Record record;
      ASSERT_TRUE(record_at(db, e.record, &record)) << e.record;
      // Fails for an index entry that still leads to a record the model has dropped.
      auto live = live_.find(lower(record[0]));
      ASSERT_NE(live, live_.end()) << record[0];
      EXPECT_EQ(live->second, record);
      std::vector<unsigned char> expected =
          e.key[0] == 1 ? data_key(1, {record[0]}) : data_key(2, {record[1], record[0]});
      // Stored key bytes may differ in letter case: the engine keeps the
      // bytes of an equal key.
      EXPECT_EQ(folded(e.key), folded(expected));
      // Collects every occurrence, so a duplicate entry makes the list too long in the comparison
      // below.
      keys_by_index[e.key[0]].push_back(lower(record[0]));
    }
    for (int id : {1, 2}) {
      std::vector<std::string>& keys = keys_by_index[id];
      std::sort(keys.begin(), keys.end());
      std::vector<std::string> expected;
      // live_ iterates in sorted key order, so this list needs no sort of its own.
      for (const auto& [key, record] : live_) expected.push_back(key);
      EXPECT_EQ(keys, expected) << "index " << id;
    }
  }

  // Walking every index gives every live record once, in key order.
  void check_walks() {
    auto data = [](const Record& r, int id) {
      return id == 1 ? data_key(1, {r[0]}) : data_key(2, {r[1], r[0]});
    };
    for (int id : {1, 2}) {
      std::vector<Record> expected;
      for (const auto& [key, record] : live_) expected.push_back(record);
      std::sort(expected.begin(), expected.end(), [&](const Record& a, const Record& b) {
        // The NUL after each value counts in the order: "key1" comes before "key10" because NUL is
        // below '0'. Distinct keys leave no ties for std::sort to order arbitrarily.
        return folded_less(data(a, id), data(b, id));
      });
      std::vector<Record> walked;
      TableIndex* at = index(id == 1 ? "Key" : "Grp");
      for (int r = tbl_first(table_, at); r == kTblDone; r = tbl_next(table_, at)) {
        walked.push_back(read_record(table_, at));
      }
      EXPECT_EQ(walked, expected) << "index " << id;
    }
    std::vector<Record> physical, expected;
    for (const auto& [key, record] : live_) expected.push_back(record);
    TableIndex* at = index("Physical Index");
    for (int r = tbl_first(table_, at); r == kTblDone; r = tbl_next(table_, at)) {
      physical.push_back(read_record(table_, at));
    }
    // The model does not track block addresses, so both lists are sorted and only the set of
    // records is compared, not the physical order.
    std::sort(physical.begin(), physical.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(physical, expected);
  }
};

TEST_F(TableModelTest, RandomAddsAndUpdatesKeepFilesAndIndexesConsistent) {
  table_ = tbl_create("model", 0, kFields);
  ASSERT_NE(table_, nullptr);
  ASSERT_EQ(tbl_create_index(table_, "Key", Values{"key"}), kTblDone);
  ASSERT_EQ(tbl_create_index(table_, "Grp", Values{"grp", "key"}), kTblDone);
  for (int step = 0; step < 400; ++step) {
    // The first step is always an add; after that about four steps in ten add and the others
    // update.
    if (live_.empty() || pick(10) < 4) {
      // A fatal failure inside a helper returns only from that helper, so this wrapper is needed
      // to end the test as well.
      ASSERT_NO_FATAL_FAILURE(add());
    } else {
      ASSERT_NO_FATAL_FAILURE(update());
    }
    ASSERT_NO_FATAL_FAILURE(check_files()) << "step " << step;
    if (step % 40 == 0) {
      ASSERT_NO_FATAL_FAILURE(check_walks()) << "step " << step;
    }
    // EXPECT failures do not stop the run, so this ends it at the first bad step, before later
    // steps bury the cause.
    if (::testing::Test::HasFailure()) FAIL() << "step " << step;
  }
  ASSERT_NO_FATAL_FAILURE(check_walks());
  // The run went through reuse of free space and several free blocks.
  EXPECT_GT(reused_, 10);
  EXPECT_GT(most_free_, 3u);
  ASSERT_EQ(tbl_close(table_), kTblDone);
  // Reopening repeats the checks on a table loaded from the files, with nothing carried over from
  // the old handle.
  table_ = tbl_open("model");
  ASSERT_NE(table_, nullptr);
  EXPECT_EQ(tbl_error, kTblOk);
  ASSERT_NO_FATAL_FAILURE(check_files());
  ASSERT_NO_FATAL_FAILURE(check_walks());
}

}  // namespace
