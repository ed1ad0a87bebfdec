/*
 * Lists the questions a bank holds more than once, one line per group with the record numbers and
 * then the text. One walk along an index fills the groups in memory, and printing starts only
 * after the table is closed. The groups go to io.out and the summary to io.err, so the list can be
 * redirected alone.
 */
#include <map>
#include <string>
#include <vector>

#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/duplicates.h"
#include "tool/questions.h"
#include "tool/text.h"

int run_questions_duplicates(const std::string& bank_name, Streams io) {
  Bank bank;
  if (!named_bank(bank_name, &bank, io)) return 2;
  std::string name = bank_table(bank);
  Table* table = open_bank_for_reading(bank, io);
  if (table == nullptr) return 2;
  TableIndex* index = tbl_index(table, "Number");
  if (index == nullptr) index = tbl_index(table, "Physical Index");
  std::vector<std::string> fields = field_names(table);
  // Each question's number (as export writes it) and text, grouped by the
  // text duplicates compare; the groups in the order of their first number.
  struct Group {
    std::vector<std::string> numbers;
    std::string text;
  };
  std::map<std::string, size_t> group_of;
  std::vector<Group> groups;
  int r = each_record(table, index, fields.size(), [&](const std::vector<std::string>& values) {
    std::vector<std::string> row = export_row(bank, fields, values);
    std::string text = question_text(&row[1]);  // question1-question5 follow the number
    std::string key = duplicate_key(text);
    // Without this, records with an empty key would all fall into one group.
    if (key.empty()) return;
    // An existing entry is left alone, so a repeated key yields its old position; a new key gets
    // groups.size(), which becomes valid only through the push_back below.
    auto [at, added] = group_of.emplace(key, groups.size());
    if (added) groups.push_back({{}, text});
    groups[at->second].numbers.push_back(row[0]);
  });
  tbl_close(table);
  if (r == kTblFailed) {
    std::fprintf(io.err, "trivia-db: %s: reading failed (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    return 1;
  }
  size_t found = 0, questions = 0;
  for (const Group& g : groups) {
    if (g.numbers.size() < 2) continue;
    ++found;
    // Numbers 3, 8 and 12 sharing a text add 1 to found and 3 to questions.
    questions += g.numbers.size();
    std::string numbers;
    for (const std::string& n : g.numbers) numbers += (numbers.empty() ? "" : ", ") + n;
    std::fprintf(io.out, "%s: %s\n", numbers.c_str(), cp437_to_utf8(g.text).c_str());
  }
  if (found == 0)
    std::fprintf(io.err, "trivia-db: %s: no question is there twice\n", name.c_str());
  else
    std::fprintf(io.err, "trivia-db: %s: %zu question%s %s there more than once (%zu records)\n",
                 name.c_str(), found, found == 1 ? "" : "s", found == 1 ? "is" : "are", questions);
  return 0;
}
