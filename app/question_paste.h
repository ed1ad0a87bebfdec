// A paste into a question line that runs past its end goes on into the
// lines after it, wrapped at word boundaries as trivia-db wraps an imported
// question (wrap_question of door/question_record.h, the same function).
#pragma once

#include <string>

#include "door/question_record.h"

struct QuestionPaste {
  std::string lines[kQuestionLineCount];
  int last_line;  // the last line the paste's text reached
  bool all_fit;   // false: what did not fit the last line was dropped
};

// The question lines after a paste into line `line` (0-based) ran past its
// end: `lines` as the form holds them, line `line` with what the field
// took, and `rest` the paste's characters it had no room for. The text of
// that line, the rest and the text of the lines after it (each joined by
// a blank) are wrapped onto that line and the ones after it; the lines
// before it stay as they are.
QuestionPaste question_paste_on(const std::string (&lines)[kQuestionLineCount], int line,
                                const std::string& rest);
