// The list of a question bank, reached from the number prompt of the
// viewer and of the modify form: the bank's questions twenty lines a page
// in number order, each line the number and the start of the question's
// text, with a search by words that narrows the list (door/question_search.h).
#pragma once

#include <cstdint>

struct Table;
struct TableIndex;

// The key of the number prompts that opens the list, and the key in the
// list (beside "/") that asks for the words of a search.
constexpr uint16_t kQuestionListKey = 0x3C00;    // F2
constexpr uint16_t kQuestionSearchKey = 0x3D00;  // F3

constexpr int kQuestionListRows = 20;
// Characters of a line: the inside of the list's frame.
constexpr int kQuestionListLineMax = 76;

// The line of one question: its number right-aligned in `digits` columns,
// two blanks, then the question lines (null counts as empty) joined by one
// blank each with their trailing blanks left out, cut to `width`
// characters (at most kQuestionListLineMax) with "..." at the end when
// cut. line holds width + 1 bytes.
void question_list_line(int32_t number, int digits, const char* const question_lines[5], char* line,
                        int width);

// How the list, and a number prompt that may open it, ended.
enum class QuestionListEnd {
  kPicked,  // Enter on a question: its stored number is given back
  kLeft,    // Esc in the list; Enter or Esc at a prompt (its answer is in the buffer)
  kFailed,  // a read failed; its message has been shown
};

// Runs the list of the bank open as `table` (index "Number" as `index`).
// kPicked with the stored number of the question Enter picked in *stored.
// The screen is left to the caller to draw again.
QuestionListEnd app_question_list(Table* table, TableIndex* index, bool regular, int32_t* stored);

// The number prompt of the viewer and of the modify form: draw(context)
// paints the screen behind it, then the boxed prompt "Question Number:"
// in `attr` asks for a number into `buffer` (kQuestionNumberTextSize
// bytes). F1 shows the prompt's help and F2 the list; after either the
// screen is painted again and the prompt goes on with what was typed.
// kLeft when the prompt ended with Enter or Esc (the answer in buffer),
// kPicked with *stored from the list, kFailed after a failed read's message.
struct QuestionNumberPrompt {
  int attr;
  Table* table;
  TableIndex* index;
  bool regular;
  void (*draw)(const void* context);
  const void* context;
};
QuestionListEnd app_question_number_prompt(const QuestionNumberPrompt& prompt, char* buffer,
                                           int32_t* stored);
