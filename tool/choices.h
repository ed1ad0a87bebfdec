// The options of a multiple-choice question in a published set, for a
// game that has none: a question whose text refers to its options is
// unanswerable without them, so they can be written into its text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether the text refers to options it does not hold itself ("Which of
// the following ...", "which of these ...", "which one of these ..."),
// in any letter case. The phrase found, or "" for none.
std::string_view choices_phrase(std::string_view text);

// The options in a fixed order for `text`: the correct one among the
// others, shuffled by a generator seeded by the text, so the same question
// always gets the same order.
std::vector<std::string> ordered_choices(const std::string& text, const std::string& correct,
                                         const std::vector<std::string>& others);

// Lays out `text` and its options lettered A), B), ... on at most five
// lines of 60 characters: the text wrapped, then the options on the lines
// after it (several to a line, none split) or, when that does not fit,
// running on after the text. False when neither fits.
bool layout_with_choices(const std::string& text, const std::vector<std::string>& choices,
                         std::string lines[5]);
