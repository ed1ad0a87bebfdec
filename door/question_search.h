// Search of a question bank by words: the words a SysOp types, the rule
// that a question matches them, and the scan of a bank that lists the
// numbers of the questions that match, in number order.
//
// A question matches when every word of the search is the start of a word
// of its text: its five question lines, the answer, the hints or the key
// words, letters compared without regard to case. A word is a run of
// letters and digits (every code above 127 counts as a letter, so accented
// letters of the code page are parts of words).
#pragma once

#include <cstdint>
#include <vector>

struct Table;

constexpr int kSearchMaxWords = 8;
constexpr int kSearchMaxWordLength = 60;

// The words of one search, folded to upper case; count 0 matches every
// question.
struct SearchWords {
  int count;
  char words[kSearchMaxWords][kSearchMaxWordLength + 1];
};

// Splits typed text (code page 437) into its words, folded; words past the
// first kSearchMaxWords are left out, and a word longer than
// kSearchMaxWordLength keeps its start.
void search_words(const char* typed, SearchWords* words);

// True when every word of `words` starts a word of one of the texts
// (text_count texts; a null text counts as empty).
bool search_matches(const SearchWords& words, const char* const* texts, int text_count);

// The fields of a question record the search reads: the question lines,
// the answer, the hints and the key words.
bool search_field(const char* field_name);

// Reads every record of the open bank `table` once (in large reads of its
// .DB file) and sets *numbers to the stored numbers of the questions that
// match, in ascending order; records whose Number is not in the stored form
// are left out. Returns the table layer's result: kTblDone, or kTblFailed
// with tbl_error (kTblNoMemory when the numbers do not fit in memory).
int question_search(Table* table, const SearchWords& words, std::vector<int32_t>* numbers);
