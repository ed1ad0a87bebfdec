/*
 * Reflows a pasted question line and the lines below it through wrap_question, leaving the lines
 * above untouched.
 */
#include "app/question_paste.h"

QuestionPaste question_paste_on(const std::string (&lines)[kQuestionLineCount], int line,
                                const std::string& rest) {
  QuestionPaste result;
  for (int i = 0; i < line; ++i) result.lines[i] = lines[i];
  std::string text = lines[line] + rest;
  for (int i = line + 1; i < kQuestionLineCount; ++i) {
    if (!lines[i].empty()) text += " " + lines[i];
  }
  std::string wrapped[kQuestionLineCount];
  bool fits = wrap_question(text, wrapped);
  int room = kQuestionLineCount - line;
  for (int i = room; i < kQuestionLineCount; ++i) {
    if (!wrapped[i].empty()) fits = false;
  }
  result.all_fit = fits;
  result.last_line = line;
  for (int i = 0; i < room; ++i) {
    result.lines[line + i] = wrapped[i];
    if (!wrapped[i].empty()) result.last_line = line + i;
  }
  return result;
}
