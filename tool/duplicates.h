// When two questions are the same question: their texts compared with
// letter case, spaces and punctuation left out.
#pragma once

#include <string>

// The text a question is compared by, from its code page 437 bytes: its
// letters and digits only, ASCII letters in lower case, the accented
// letters (128-165) kept as they are. Empty for a text without any, which
// is no one's duplicate.
std::string duplicate_key(const std::string& text);

// The five lines of a question as one text (the lines joined by spaces).
std::string question_text(const std::string lines[5]);
