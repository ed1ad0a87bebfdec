#include "door/question_search.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "db/table/table.h"
#include "door/decimal.h"
#include "door/question_number.h"

namespace {

constexpr bool is_word_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// The code page's accented letters that have a capital of their own:
// each small letter and its capital.
constexpr unsigned char kAccentedCapitals[][2] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},  // ü Ü, é É, ä Ä, å Å
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},  // ç Ç, æ Æ, ö Ö, ñ Ñ
};

// Each byte folded to upper case, and 0 for a byte that is not part of a
// word, so that one look-up tells both.
struct FoldTable {
  unsigned char folded[256];
  constexpr FoldTable() : folded() {
    for (int c = 0; c < 256; ++c) {
      auto b = static_cast<unsigned char>(c);
      folded[c] = !is_word_char(b) ? 0 : b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b;
    }
    for (const auto& pair : kAccentedCapitals) folded[pair[0]] = pair[1];
  }
};
constexpr FoldTable kFold;

// True when the folded word starts at text.
bool starts_with(const unsigned char* text, const char* word) {
  for (; *word != '\0'; ++word, ++text) {
    if (kFold.folded[*text] != static_cast<unsigned char>(*word)) return false;
  }
  return true;
}

bool text_has_word(const char* text, const char* word) {
  if (text == nullptr) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  auto first = static_cast<unsigned char>(word[0]);
  while (*t != '\0') {
    if (kFold.folded[*t] == 0) {
      ++t;
      continue;
    }
    // The start of a word of the text.
    if (kFold.folded[*t] == first && starts_with(t, word)) return true;
    while (kFold.folded[*t] != 0) ++t;
  }
  return false;
}

constexpr const char* kSearchFields[] = {
    "Question1", "Question2", "Question3", "Question4", "Question5", "Answer1", "hint1",
    "hint2",     "keyw1",     "keyw2",     "keyw3",     "keyw4",     "keyw5",   "keyw6"};

// One scan: the words, which values to read, and the numbers found.
struct Scan {
  const SearchWords* words;
  int number_field;
  int fields[std::size(kSearchFields)];
  int field_count;
  std::vector<int32_t>* numbers;
  bool out_of_memory;
};

bool visit(void* context, const char* const* values) {
  auto* scan = static_cast<Scan*>(context);
  const char* number = values[scan->number_field];
  if (number == nullptr || !question_is_stored_form(number)) return true;
  const char* texts[std::size(kSearchFields)];
  for (int i = 0; i < scan->field_count; ++i) texts[i] = values[scan->fields[i]];
  if (!search_matches(*scan->words, texts, scan->field_count)) return true;
  // Vectors report a failed allocation by throwing; the scan stops there
  // and says so.
  try {
    scan->numbers->push_back(decimal_value(number));
  } catch (const std::bad_alloc&) {
    scan->out_of_memory = true;
    return false;
  }
  return true;
}

}  // namespace

void search_words(const char* typed, SearchWords* words) {
  std::memset(words, 0, sizeof *words);
  if (typed == nullptr) return;
  const auto* t = reinterpret_cast<const unsigned char*>(typed);
  for (size_t i = 0; t[i] != '\0' && words->count < kSearchMaxWords;) {
    if (kFold.folded[t[i]] == 0) {
      ++i;
      continue;
    }
    char* word = words->words[words->count++];
    int length = 0;
    for (; kFold.folded[t[i]] != 0; ++i) {
      if (length < kSearchMaxWordLength) word[length++] = static_cast<char>(kFold.folded[t[i]]);
    }
  }
}

bool search_matches(const SearchWords& words, const char* const* texts, int text_count) {
  for (int w = 0; w < words.count; ++w) {
    bool found = false;
    for (int i = 0; i < text_count && !found; ++i) found = text_has_word(texts[i], words.words[w]);
    if (!found) return false;
  }
  return true;
}

bool search_field(const char* field_name) {
  for (const char* name : kSearchFields) {
    if (std::strcmp(name, field_name) == 0) return true;
  }
  return false;
}

int question_search(Table* table, const SearchWords& words, std::vector<int32_t>* numbers) {
  numbers->clear();
  Scan scan{&words, -1, {}, 0, numbers, false};
  const char* const* names = tbl_field_names(table);
  if (names == nullptr) return kTblFailed;
  for (int i = 0; names[i] != nullptr; ++i) {
    if (std::strcmp(names[i], "Number") == 0) scan.number_field = i;
    if (search_field(names[i]) && scan.field_count < int(std::size(kSearchFields)))
      scan.fields[scan.field_count++] = i;
  }
  if (scan.number_field < 0) return kTblDone;  // no numbers to list
  if (tbl_scan(table, visit, &scan) != kTblDone) return kTblFailed;
  if (scan.out_of_memory) {
    tbl_error = kTblNoMemory;
    return kTblFailed;
  }
  std::sort(numbers->begin(), numbers->end());
  numbers->erase(std::unique(numbers->begin(), numbers->end()), numbers->end());
  return kTblDone;
}
