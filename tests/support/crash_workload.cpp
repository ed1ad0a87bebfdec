/*
 * Builds repeatable series of table writes from a seed, runs them through the tbl_ calls and
 * judges the table found afterwards against models held in memory. plan_workload drives a
 * PlanBuilder, which applies each generated call to its own running model, so later calls are
 * shaped by what the earlier ones left. create_crash_table writes the starting records and
 * run_unit performs one unit on an open table. check_recovered_table_among reads the table back
 * through its indexes, looks for an allowed state that it equals, then writes more with go_on and
 * compares again. Functions that can fail return a text, empty on success.
 */
#include "tests/support/crash_workload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "db/journal/file_io.h"
#include "db/table/table.h"

// Used both by CrashModel::apply and by run_unit, so model and table gain the same index from a
// kCreateIndex call, which carries no values itself.
const IndexSpec crash_created_index = {"Alias", {"alias", "usernum"}};

namespace {

// Positions in a record, whose values stand in the order of door_userfile_fields; key_of depends
// on that same order.
constexpr int kNumberField = 0;
constexpr int kPointsField = 2;
constexpr int kAliasField = 3;
constexpr int kPromptField = 4;
// Limits on the generated filler alone, without the prefix: alias filler of 80 for player 7 makes
// "ALIAS7-" plus 80 letters, 87 characters.
constexpr int kMaxAlias = 80;
constexpr int kMaxPrompt = 400;

using Record = std::vector<std::string>;

// The list ends with a null pointer and borrows the characters of `texts`, so `texts` must stay
// alive and unchanged for as long as the list is used.
std::vector<const char*> pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> list;
  for (const std::string& t : texts) list.push_back(t.c_str());
  list.push_back(nullptr);
  return list;
}

// Zero counts as one digit, so points of "0" can still be replaced by another one-digit value.
int digits(int n) {
  return int(std::to_string(n).size());
}

// The result is an int, so d may be at most 9. Generated points stay below 100000, which needs no
// more than d = 5.
int power_of_ten(int d) {
  int p = 1;
  while (d-- > 0) p *= 10;
  return p;
}

// An unknown name gives the number of fields, a position past the end; key_of reads with at(),
// which then throws instead of reading out of bounds.
int field_position(const std::string& field) {
  auto at = std::find(door_userfile_fields.begin(), door_userfile_fields.end(), field);
  return int(at - door_userfile_fields.begin());
}

// The values of the record's key under index (its key fields in order).
std::vector<std::string> key_of(const Record& record, const IndexSpec& index) {
  std::vector<std::string> key;
  for (const std::string& field : index.key_fields) key.push_back(record.at(field_position(field)));
  return key;
}

// Alias and prompt appear as lengths only, which keeps messages short, so two records that differ
// can have the same description. first_difference adds a note for that case.
std::string describe_record(const Record& record) {
  if (record.size() <= kPromptField) return "<" + std::to_string(record.size()) + " values>";
  return "#" + record[kNumberField] + " pts " + record[kPointsField] + " alias " +
         std::to_string(record[kAliasField].size()) + " prompt " +
         std::to_string(record[kPromptField].size()) + " chars";
}

std::string call_name(WorkCall::Kind kind) {
  switch (kind) {
    case WorkCall::kAdd:
      return "add";
    case WorkCall::kUpdateInPlace:
      return "update in place";
    case WorkCall::kUpdateMoving:
      return "moving update";
    case WorkCall::kCreateIndex:
      return "create index";
  }
  return "?";
}

// Reads tbl_error at the moment of the call, so it has to be called before a further tbl_ call can
// change that value.
std::string failed(const std::string& step, int result) {
  return step + " gave " + std::to_string(result) + ", tbl_error " + std::to_string(tbl_error);
}

// The table as it reads back.
struct Image {
  std::string failure;  // empty when it opened, every walk ended and it closed
  std::vector<std::string> fields;
  std::map<std::string, std::vector<std::string>> key_fields;  // by index name
  std::map<std::string, std::vector<Record>> walks;            // by index name
  // Filled in after tbl_close; it stays false when the open failed, because read_image returns
  // before looking.
  bool journal_left = false;
};

// Finds any journal in the table's directory, whatever its base name, so another table's journal
// there would count too. A name without a directory searches the current one, and a directory that
// cannot be listed gives false.
bool journal_beside(const std::string& name) {
  std::filesystem::path directory = std::filesystem::path(name).parent_path();
  if (directory.empty()) directory = ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    std::string file = entry.path().filename().string();
    // Folds the name to upper case so that ".jnl" and ".JNL" both match; toupper needs the
    // unsigned char, as a negative value is undefined for it.
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (file.ends_with(".JNL")) return true;
  }
  return false;
}

// Collects field names, key fields and every record in the order of each index. Only the first
// failure is kept, and one bad index does not stop the others from being walked.
Image read_image(const std::string& name, bool read_only = false) {
  Image image;
  // Cleared first, so that an error from an earlier call is not taken for one of this open.
  tbl_error = 0;
  Table* table = read_only ? tbl_open_read_only(name.c_str()) : tbl_open(name.c_str());
  if (table == nullptr) {
    image.failure = std::string(read_only ? "tbl_open_read_only" : "tbl_open") +
                    " gave null, tbl_error " + std::to_string(tbl_error) + "; files:";
    std::filesystem::path directory = std::filesystem::path(name).parent_path();
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(directory.empty() ? "." : directory, error))
      image.failure += " " + entry.path().filename().string();
    return image;
  }
  if (tbl_error != kTblOk)
    image.failure = "tbl_open succeeded with tbl_error " + std::to_string(tbl_error);
  const char* const* fields = tbl_field_names(table);
  for (int i = 0; fields != nullptr && fields[i] != nullptr; ++i) image.fields.push_back(fields[i]);
  std::vector<std::string> names;
  const char* const* index_names = tbl_index_names(table);
  for (int i = 0; index_names != nullptr && index_names[i] != nullptr; ++i)
    names.push_back(index_names[i]);
  std::vector<char*> values(image.fields.size() + 1);
  for (const std::string& index_name : names) {
    TableIndex* index = tbl_index(table, index_name.c_str());
    if (index == nullptr) {
      if (image.failure.empty()) image.failure = "tbl_index " + index_name + " gave null";
      continue;
    }
    std::vector<std::string>& keys = image.key_fields[index_name];
    const char* const* key_names = tbl_key_field_names(table, index);
    for (int i = 0; key_names != nullptr && key_names[i] != nullptr; ++i)
      keys.push_back(key_names[i]);
    std::vector<Record>& walk = image.walks[index_name];
    // A step of 1 means the index stands on a record. An empty table must answer -3 here, like the
    // end of a walk, or it is reported as a failure.
    int step = tbl_first(table, index);
    while (step == 1) {
      // Up to 65535; adding the extra byte after widening to size_t keeps the buffer size from
      // wrapping to 0.
      uint16_t size = 0;
      int r = tbl_record_size(table, index, &size);
      std::vector<char> buffer(size_t(size) + 1);
      if (r == 1) r = tbl_read(table, index, values.data(), buffer.data(), int(buffer.size()));
      if (r != 1) {
        step = r;
        break;
      }
      // Copied into strings at once, since the buffer ends with this pass of the loop and the next
      // read refills `values`. A null value is taken as empty text.
      Record record;
      for (size_t i = 0; i < image.fields.size(); ++i)
        record.push_back(values[i] != nullptr ? values[i] : "");
      walk.push_back(record);
      step = tbl_next(table, index);
      if (walk.size() > 100000) break;  // a loop in a damaged index
    }
    // Only -3 counts as a proper end. A failed read put its own result in `step`, and a walk cut
    // off by the limit while more records follow still has 1, so both are reported here.
    if (step != -3 && image.failure.empty())
      image.failure = failed(
          "walking " + index_name + " after " + std::to_string(walk.size()) + " records", step);
  }
  // Closed even after a failed walk, and before the search for a journal, so that the search sees
  // what remains once the table is no longer open.
  int closed = tbl_close(table);
  if (closed != 1 && image.failure.empty()) image.failure = failed("tbl_close", closed);
  image.journal_left = journal_beside(name);
  return image;
}

// Gives both counts and the first position that differs. With records 1, 3 against 1, 2, 3 it says
// "2 records, expected 3; at 1:", then describes 3 and the expected 2.
std::string first_difference(const std::vector<Record>& got, const std::vector<Record>& expected) {
  std::string text =
      std::to_string(got.size()) + " records, expected " + std::to_string(expected.size());
  for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
    if (i < got.size() && i < expected.size() && got[i] == expected[i]) continue;
    text += "; at " + std::to_string(i) + ": " +
            (i < got.size() ? describe_record(got[i]) : "nothing") + ", expected " +
            (i < expected.size() ? describe_record(expected[i]) : "nothing");
    // The same player on both sides may be described in identical words, so this says that the
    // stored values differ.
    if (i < got.size() && i < expected.size() && got[i][kNumberField] == expected[i][kNumberField])
      text += " (other values)";
    break;
  }
  return text;
}

// "" when the image holds exactly the model.
std::string differences(const Image& image, const CrashModel& model) {
  std::string text;
  if (image.fields != door_userfile_fields) text += "fields differ; ";
  std::vector<IndexSpec> indexes = model.indexes;
  // The model lists created indexes only. The table also reports this one, with all the fields as
  // its key, so it is added before comparing.
  indexes.push_back({"Physical Index", door_userfile_fields});
  if (image.walks.size() != indexes.size()) {
    text += "indexes:";
    for (const auto& [name, walk] : image.walks) text += " " + name;
    text += ", expected";
    for (const IndexSpec& index : indexes) text += " " + index.name;
    text += "; ";
  }
  std::vector<Record> records;
  for (const auto& [player, record] : model.records) records.push_back(record);
  for (const IndexSpec& index : indexes) {
    auto walk = image.walks.find(index.name);
    if (walk == image.walks.end()) {
      // With unequal counts the full lists are already in the text. With equal counts a missing
      // index means that another name took its place, so it is named here.
      if (image.walks.size() == indexes.size()) text += "no index " + index.name + "; ";
      continue;
    }
    if (image.key_fields.at(index.name) != index.key_fields)
      text += index.name + ": key fields differ; ";
    std::vector<Record> got = walk->second;
    std::vector<Record> expected = records;
    if (index.name == "Physical Index") {
      // File order follows where the records landed; compare as sets.
      std::sort(got.begin(), got.end());
      std::sort(expected.begin(), expected.end());
    } else {
      // Only the expected side is sorted: `got` stays in walk order, which checks the order of the
      // index as well as its contents. Keys compare as text, so "10" comes before "2". Equal keys
      // would have no fixed order after std::sort, so the keys of an index must be distinct.
      std::sort(expected.begin(), expected.end(), [&](const Record& a, const Record& b) {
        return key_of(a, index) < key_of(b, index);
      });
    }
    if (got != expected) text += index.name + ": " + first_difference(got, expected) + "; ";
  }
  return text;
}

// A few more writing calls on the recovered table; they change `model`.
std::string go_on(const std::string& name, CrashModel* model) {
  Table* table = tbl_open(name.c_str());
  if (table == nullptr)
    return "reopening to go on gave null, tbl_error " + std::to_string(tbl_error);
  std::vector<WorkCall> calls;
  // The map is ordered by player, so its last key is the highest. With players up to 12 the
  // transaction adds 13 and 14, and the last add is 15.
  int next = model->records.empty() ? 1 : model->records.rbegin()->first + 1;
  for (int i = 0; i < 2; ++i) {
    Record record = sample_player(next + i);
    record[kAliasField] = "ALIAS" + std::to_string(next + i) + "-AFTER";
    calls.push_back({WorkCall::kAdd, next + i, record});
  }
  if (!model->records.empty()) {
    // Both updates are built from the model as it is before the adds. If it holds a single record,
    // both go to that player and the shrunk values, written last, are the final ones.
    Record grown = model->records.begin()->second;
    grown[kPromptField] += "-MOVED-" + std::string(40, 'M');
    calls.push_back({WorkCall::kUpdateMoving, model->records.begin()->first, grown});
    Record shrunk = model->records.rbegin()->second;
    shrunk[kPointsField] = "0";
    shrunk[kPromptField].resize(shrunk[kPromptField].size() / 2);
    calls.push_back({WorkCall::kUpdateInPlace, model->records.rbegin()->first, shrunk});
  }
  // The model runs ahead of the table: after a failure it already holds calls that may not have
  // been carried out, so it is of use only when the result is empty.
  for (const WorkCall& call : calls) model->apply(call);
  std::string failure = run_unit(table, WorkUnit{true, false, calls});
  if (failure.empty()) {
    // And once more outside a transaction: a moving update of a record
    // that gives its block back to the free space and an add that may reuse it.
    Record grown = model->records.rbegin()->second;
    // The last record is now the second one added above, as the model already contains both.
    grown[kPromptField] += std::string(60, 'N');
    WorkCall update{WorkCall::kUpdateMoving, model->records.rbegin()->first, grown};
    Record fresh = sample_player(next + 2);
    fresh[kAliasField] = "ALIAS" + std::to_string(next + 2) + "-AFTER";
    WorkCall add{WorkCall::kAdd, next + 2, fresh};
    model->apply(update);
    model->apply(add);
    failure = run_unit(table, WorkUnit{false, false, {update}});
    if (failure.empty()) failure = run_unit(table, WorkUnit{false, false, {add}});
  }
  int closed = tbl_close(table);
  if (failure.empty() && closed != 1) failure = failed("tbl_close after going on", closed);
  return failure;
}

}  // namespace

// Adds and both kinds of update are the same to the model: the whole record is replaced, so a call
// must carry all values and not just the changed ones.
void CrashModel::apply(const WorkCall& call) {
  if (call.kind == WorkCall::kCreateIndex) {
    indexes.push_back(crash_created_index);
  } else {
    records[call.player] = call.values;
  }
}

// A rolled back unit leaves the model as it was; its calls still run against the table and are
// undone there.
void CrashModel::apply(const WorkUnit& unit) {
  if (unit.rolled_back) return;
  for (const WorkCall& call : unit.calls) apply(call);
}

// Replays units 0 to `unit` on a copy of the starting state. -1 gives the starting state itself,
// and a number past the end gives the state after all units.
CrashModel WorkPlan::after(int unit) const {
  CrashModel model = initial;
  for (int u = 0; u <= unit && u < int(units.size()); ++u) model.apply(units[size_t(u)]);
  return model;
}

// Includes the calls of rolled back units, but not the begin, commit or rollback around them.
int WorkPlan::call_count() const {
  int n = 0;
  for (const WorkUnit& unit : units) n += int(unit.calls.size());
  return n;
}

PlanBuilder::PlanBuilder(uint64_t seed, int initial_records) : state_(seed) {
  plan_.initial.indexes = door_userfile_indexes;
  for (int player = 1; player <= initial_records; ++player) {
    // Filler lengths of 0 to 19 for the alias and 0 to 39 for the prompt. Braces evaluate from
    // left to right, so the two draws always come in the same order and a seed gives the same
    // plan.
    Shape shape{int(next() % 20), int(next() % 40)};
    shapes_[player] = shape;
    int points = int(next() % 100000);
    plan_.initial.records[player] = record(player, points, shape.alias, shape.prompt);
  }
  now_ = plan_.initial;
  next_player_ = initial_records + 1;
}

// The SplitMix64 generator: the state moves on by a constant and the result is a mix of it, so any
// seed works, 0 included.
uint64_t PlanBuilder::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Reads state_ without advancing it, so the filler letter depends on the draws made so far and can
// change in an update that keeps the lengths. Player 7 with an alias length of 3 and the letter Q
// gets "ALIAS7-QQQ"; the player number in the prefix keeps aliases distinct.
std::vector<std::string> PlanBuilder::record(int player, int points, int alias, int prompt) const {
  Record values = sample_player(player);
  uint64_t mix = state_ ^ uint64_t(player) * 0x100000001B3ull;
  char letter = char('A' + mix % 26);
  values[kPointsField] = std::to_string(points);
  values[kAliasField] = "ALIAS" + std::to_string(player) + "-" + std::string(size_t(alias), letter);
  values[kPromptField] =
      "PROMPT" + std::to_string(player) + "-" + std::string(size_t(prompt), letter);
  return values;
}

// The model takes the call before it is moved into the plan; afterwards its values would be gone.
// Inside a transaction the call joins the unit that begin() opened, otherwise it becomes a unit of
// its own.
void PlanBuilder::push(WorkCall call) {
  now_.apply(call);
  if (in_transaction_) {
    plan_.units.back().calls.push_back(std::move(call));
  } else {
    plan_.units.push_back(WorkUnit{false, false, {std::move(call)}});
  }
}

// Returns 0 when no player qualifies, as numbers start at 1. A growable player has room for at
// least 3 more prompt characters: 397 qualifies, 398 does not.
int PlanBuilder::pick(bool growable) {
  std::vector<int> players;
  for (const auto& [player, shape] : shapes_)
    if (!growable || shape.prompt + 3 <= kMaxPrompt) players.push_back(player);
  if (players.empty()) return 0;
  return players[next() % players.size()];
}

// Numbers are not reused, even after a rollback: if player 13 was added and rolled back, the next
// add makes 14.
void PlanBuilder::add() {
  int player = next_player_++;
  Shape shape{int(next() % 20), int(next() % 40)};
  shapes_[player] = shape;
  int points = int(next() % 100000);
  push({WorkCall::kAdd, player, record(player, points, shape.alias, shape.prompt)});
}

// No generated value gets longer than the one it replaces. Lengths are drawn from 0 up to the
// present one, and points of 4821 become 0 to 9999. Without a player to update it adds one
// instead.
void PlanBuilder::update_in_place() {
  int player = pick(false);
  if (player == 0) return add();
  Shape& shape = shapes_[player];
  shape.alias = int(next() % uint64_t(shape.alias + 1));
  shape.prompt = int(next() % uint64_t(shape.prompt + 1));
  int d = digits(std::stoi(now_.records[player][kPointsField]));
  int points = int(next() % uint64_t(power_of_ten(d)));
  push({WorkCall::kUpdateInPlace, player, record(player, points, shape.alias, shape.prompt)});
}

void PlanBuilder::update_moving() {
  int player = pick(true);
  if (player == 0) return add();
  Shape& shape = shapes_[player];
  // The alias may already be at its limit and stay there, but pick(true) left room in the prompt,
  // which therefore grows by 3 to 32 characters, or up to its limit.
  shape.alias = std::min(kMaxAlias, shape.alias + 1 + int(next() % 20));
  shape.prompt = std::min(kMaxPrompt, shape.prompt + 3 + int(next() % 30));
  // As many digits as before, so the record only grows.
  int d = digits(std::stoi(now_.records[player][kPointsField]));
  // For 4821 the range is 1000 to 9999. A single digit starts at 0, since 0 is itself one digit
  // long.
  int low = d == 1 ? 0 : power_of_ten(d - 1);
  int points = low + int(next() % uint64_t(power_of_ten(d) - low));
  push({WorkCall::kUpdateMoving, player, record(player, points, shape.alias, shape.prompt)});
}

void PlanBuilder::create_index() {
  push({WorkCall::kCreateIndex, 0, {}});
}

// Keeps the model and the shapes for rollback(). There is one saved copy, so transactions cannot
// be nested.
void PlanBuilder::begin() {
  plan_.units.push_back(WorkUnit{true, false, {}});
  in_transaction_ = true;
  at_begin_ = now_;
  shapes_at_begin_ = shapes_;
}

void PlanBuilder::commit() {
  in_transaction_ = false;
}

// The unit and its calls stay in the plan, to be run and then undone. Model and shapes go back
// together, or later updates would pick players that no longer exist. The random state and the
// next player number are not rewound.
void PlanBuilder::rollback() {
  in_transaction_ = false;
  plan_.units.back().rolled_back = true;
  now_ = at_begin_;
  shapes_ = shapes_at_begin_;
}

WorkPlan plan_workload(const WorkloadOptions& options) {
  PlanBuilder builder(options.seed, options.initial_records);
  // A second generator, a xorshift, picks the kinds of call apart from the builder's draws for
  // values. The added 7 gives seed 0 a state other than zero, from which a xorshift would never
  // leave.
  uint64_t state = options.seed * 0x2545F4914F6CDD1Dull + 7;
  auto below = [&](uint64_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return n ? state % n : 0;
  };
  auto one_call = [&] {
    // Of ten equal chances, four add, three update in place and three make a moving update.
    uint64_t r = below(10);
    if (r < 4) {
      builder.add();
    } else if (r < 7) {
      builder.update_in_place();
    } else {
      builder.update_moving();
    }
  };
  for (int unit = 0; unit < options.units; ++unit) {
    // The index is created once, alone and outside a transaction, in the middle: of 9 units it is
    // number 4 counting from 0. The units after it write to a table that has the extra index.
    if (unit == options.units / 2) {
      builder.create_index();
    } else if (int(below(100)) < options.transaction_percent) {
      builder.begin();
      // At least one call, even if the option is 0 or less; an option of 5 gives 1 to 5.
      int calls = 1 + int(below(uint64_t(std::max(1, options.max_transaction_calls))));
      for (int i = 0; i < calls; ++i) one_call();
      if (int(below(100)) < options.rollback_percent) {
        builder.rollback();
      } else {
        builder.commit();
      }
    } else {
      one_call();
    }
  }
  return builder.plan();
}

// Indexes come before records, so each record is added to a table that already has them. After a
// failure the remaining steps still run and the table is closed, but the first failure is the one
// returned.
std::string create_crash_table(const std::string& name, const WorkPlan& plan) {
  std::vector<const char*> fields = pointers(door_userfile_fields);
  Table* table = tbl_create(name.c_str(), 0, fields.data());
  if (table == nullptr) return failed("tbl_create", 0);
  std::string failure;
  for (const IndexSpec& index : plan.initial.indexes) {
    std::vector<const char*> keys = pointers(index.key_fields);
    int r = tbl_create_index(table, index.name.c_str(), keys.data());
    if (r != 1 && failure.empty()) failure = failed("tbl_create_index " + index.name, r);
  }
  for (const auto& [player, record] : plan.initial.records) {
    std::vector<const char*> values = pointers(record);
    int r = tbl_add(table, nullptr, values.data());
    if (r != 1 && failure.empty()) failure = failed("tbl_add of the initial records", r);
  }
  int closed = tbl_close(table);
  if (closed != 1 && failure.empty()) failure = failed("tbl_close", closed);
  return failure;
}

// `stop` is asked after the begin and after each successful call, but not after the commit or
// rollback. A "stopped" or failed return leaves a begun transaction open, for the caller to deal
// with. An empty `stop` never stops the unit.
std::string run_unit(Table* table, const WorkUnit& unit, const std::function<bool()>& stop) {
  auto stopped = [&] { return stop && stop(); };
  if (unit.transaction) {
    int r = tbl_begin(table);
    if (r != 1) return failed("tbl_begin", r);
    if (stopped()) return "stopped";
  }
  for (const WorkCall& call : unit.calls) {
    int r = 0;
    std::string what = call_name(call.kind);
    if (call.kind == WorkCall::kCreateIndex) {
      std::vector<const char*> keys = pointers(crash_created_index.key_fields);
      r = tbl_create_index(table, crash_created_index.name.c_str(), keys.data());
    } else {
      std::vector<const char*> values = pointers(call.values);
      what += " of " + describe_record(call.values);
      if (call.kind == WorkCall::kAdd) {
        r = tbl_add(table, nullptr, values.data());
      } else {
        // The update acts on the record where the index stands, so the player is looked up first.
        // A result of 2 is the only one taken as found; a missing index is reported as -1.
        TableIndex* number = tbl_index(table, "Number");
        std::string key_text = std::to_string(call.player);
        const char* key[] = {key_text.c_str(), nullptr};
        int found = number != nullptr ? tbl_find(table, number, key) : -1;
        if (found != 2) return failed("finding #" + key_text + " for its " + what, found);
        r = tbl_update(table, number, values.data());
      }
    }
    if (r != 1) return failed(what, r);
    if (stopped()) return "stopped";
  }
  if (unit.rolled_back) {
    int r = tbl_rollback(table);
    if (r != 1) return failed("tbl_rollback", r);
  } else if (unit.transaction) {
    int r = tbl_commit(table);
    if (r != 1) return failed("tbl_commit", r);
  }
  return "";
}

// Works on a closed table and changes it: once a state has matched, go_on adds and updates
// records, so a second check against the same states would fail. The reading-only pass comes
// first, before a normal open has touched the files.
std::string check_recovered_table_among(const std::string& name,
                                        const std::vector<PossibleState>& states, int* which,
                                        bool read_only_first) {
  // "" when the image is one of the states (its index in *found), else
  // why not: each state's differences.
  auto among = [&](const Image& image, int* found) {
    std::string why;
    // The first match wins. For a rolled back unit the states before and after are equal, and the
    // earlier one in the list is reported.
    for (size_t i = 0; i < states.size(); ++i) {
      std::string differs = differences(image, *states[i].model);
      if (differs.empty()) {
        *found = int(i);
        return std::string();
      }
      why += (why.empty() ? "neither " : " nor ") + states[i].what + " (" + differs + ")";
    }
    return why.empty() ? std::string("no state to be in") : why;
  };
  int found = -1;
  if (read_only_first) {
    Image image = read_image(name, true);
    if (!image.failure.empty()) return "read only: " + image.failure;
    if (image.journal_left) return "a journal is left after a reader opened and closed the table";
    std::string why = among(image, &found);
    if (!why.empty()) return "opened for reading only, the table is " + why;
  }
  Image image = read_image(name);
  if (!image.failure.empty()) return image.failure;
  if (image.journal_left) return "a journal is left after the table was opened and closed";
  std::string why = among(image, &found);
  if (!why.empty()) return "the table is " + why;
  // Set before the further writes, so the caller learns the matching state even if a later step
  // fails.
  if (which) *which = found;
  CrashModel model = *states[size_t(found)].model;
  // Saved to be put back below; there is no return in between, so the setting is restored on
  // failure too.
  const SyncPromise promise = file_io_promise();
  tbl_set_sync(SyncPromise::kOff);  // the checks need no syncs
  std::string failure = go_on(name, &model);
  if (failure.empty()) {
    Image again = read_image(name);
    failure = !again.failure.empty() ? "after going on: " + again.failure
              : again.journal_left   ? "a journal is left after going on"
                                     : differences(again, model);
    // A failure to read already has this prefix; only a left journal or a difference still needs
    // it.
    if (!failure.empty() && again.failure.empty()) failure = "after going on: " + failure;
  } else {
    failure = "going on after the recovery: " + failure;
  }
  tbl_set_sync(promise);
  return failure;
}

// A null `after` allows just the state before the unit. `whole` is left untouched if neither state
// matched, so the caller should give it a value first.
std::string check_recovered_table(const std::string& name, const CrashModel& before,
                                  const CrashModel* after, bool* whole, bool read_only_first) {
  std::vector<PossibleState> states = {{"as before the interrupted unit", &before}};
  if (after) states.push_back({"as after it", after});
  int which = -1;
  std::string failure = check_recovered_table_among(name, states, &which, read_only_first);
  if (whole && which >= 0) *whole = which == 1;
  return failure;
}

// Gives for example "transaction: add #13, moving update #4". Creating an index has no player, so
// no number follows it.
std::string describe_unit(const WorkUnit& unit) {
  std::string text;
  for (const WorkCall& call : unit.calls) {
    if (!text.empty()) text += ", ";
    text += call_name(call.kind);
    if (call.kind != WorkCall::kCreateIndex) text += " #" + std::to_string(call.player);
  }
  if (unit.rolled_back) return "transaction rolled back: " + text;
  return unit.transaction ? "transaction: " + text : text;
}
