/*
 * Finds the questions of a bank that match the typed words and prints them as tab-separated lines
 * or a JSON array. The search yields stored numbers only, so each one is looked up again through
 * index "Number" to get its text. A question that cannot be read is reported and passed over; the
 * others are still printed, and the status becomes 1.
 */
#include <nlohmann/json.hpp>

#include "door/decimal.h"
#include "door/question_search.h"
#include "door/text/utf8.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/questions.h"

using nlohmann::json;

namespace {

// The question's lines joined by one blank each, trailing blanks of each
// left out, in UTF-8.
std::string question_text(const std::vector<std::string>& fields,
                          const std::vector<std::string>& values) {
  std::string text;
  // Going by line number first puts the text in order whatever the order of the table's fields.
  for (int i = 1; i <= 5; ++i) {
    std::string name = "Question" + std::to_string(i);
    for (size_t f = 0; f < fields.size() && f < values.size(); ++f) {
      if (fields[f] != name) continue;
      std::string line = values[f];
      // In a line of blanks nothing is found, and npos + 1 wraps to 0, so the whole line is erased
      // and then skipped.
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.empty()) continue;
      if (!text.empty()) text += ' ';
      text += line;
    }
  }
  return cp437_to_utf8(text);
}

}  // namespace

int run_questions_find(const std::string& bank_name, const std::vector<std::string>& typed,
                       bool as_json, Streams io) {
  Bank bank;
  if (!named_bank(bank_name, &bank, io)) return 2;
  // The words as the bank stores text: code page 437.
  std::string joined;
  for (const std::string& word : typed) {
    std::string stored, why;
    size_t column = 0;
    if (!utf8_to_cp437(word, &stored, &column, &why)) {
      std::fprintf(io.err, "trivia-db: \"%s\": %s\n", word.c_str(), why.c_str());
      return 2;
    }
    // The blank keeps arguments apart: "red" and "fox" become "red fox ".
    joined += stored + " ";
  }
  SearchWords words;
  search_words(joined.c_str(), &words);
  std::string name = bank_table(bank);
  Table* table = open_bank_for_reading(bank, io);
  if (table == nullptr) return 2;
  std::vector<int32_t> numbers;
  int status = 0;
  if (question_search(table, words, &numbers) != kTblDone) {
    std::fprintf(io.err, "trivia-db: %s: reading failed (%s)\n", name.c_str(),
                 table_error_text(tbl_error).c_str());
    tbl_close(table);
    return 2;
  }
  TableIndex* index = tbl_index(table, "Number");
  std::vector<std::string> fields = field_names(table);
  json found = json::array();
  for (int32_t stored : numbers) {
    std::string key = std::to_string(stored);
    const char* key_values[] = {key.c_str(), nullptr};
    std::vector<std::string> values;
    // The order of the tests matters, since the record is read only after the look-up has found
    // it; without the index every number ends up here.
    if (index == nullptr || tbl_find(table, index, key_values) != kTblFound ||
        !read_current(table, index, fields.size(), &values)) {
      std::fprintf(io.err, "trivia-db: %s: question %ld cannot be read\n", name.c_str(),
                   static_cast<long>(stored - 10000000));
      status = 1;
      continue;
    }
    std::string text = question_text(fields, values);
    // Stored numbers lie 10000000 above the shown ones: 10000042 prints as 42.
    long number = static_cast<long>(stored - 10000000);
    if (as_json) {
      found.push_back({{"number", number}, {"question", text}});
    } else {
      std::fprintf(io.out, "%ld\t%s\n", number, text.c_str());
    }
  }
  if (as_json) std::fprintf(io.out, "%s\n", found.dump(2).c_str());
  // Counts what the search returned, including questions that could not be read.
  std::fprintf(io.err, "%s question%s found\n", grouped_number(int64_t(numbers.size())).c_str(),
               numbers.size() == 1 ? "" : "s");
  tbl_close(table);
  return status;
}
