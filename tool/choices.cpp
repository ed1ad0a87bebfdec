/*
 * Finds questions that lean on their answer options and builds a text that holds them.
 * choices_phrase searches a lowercased copy of the text, ordered_choices shuffles the options from
 * a seed made of the text, and layout_with_choices letters them in the order given. A caller
 * therefore shuffles first and lays out afterwards.
 */
#include "tool/choices.h"

#include <strings.h>

#include <cstdint>

#include "door/question_record.h"
#include "tool/questions.h"

namespace {

constexpr std::string_view kPhrases[] = {
    "which of the following", "which one of the following",
    "which of these",         "which one of these",
    "which of those",         "which of them",
};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// FNV-1a of the text: the seed of its options' order.
uint64_t text_seed(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// One step of splitmix64.
uint64_t next_random(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

std::string_view choices_phrase(std::string_view text) {
  std::string folded;
  for (char c : text) folded.push_back(lower(c));
  // When a text holds several phrases, the order of this table decides, not their place in the
  // text. The result views a constant, so it outlives the folded copy.
  for (std::string_view p : kPhrases)
    if (folded.find(p) != std::string::npos) return p;
  return {};
}

std::vector<std::string> ordered_choices(const std::string& text, const std::string& correct,
                                         const std::vector<std::string>& others) {
  std::vector<std::string> choices = {correct};
  choices.insert(choices.end(), others.begin(), others.end());
  uint64_t state = text_seed(text);
  // Fisher-Yates from the end: with three options, i = 3 swaps slot 2 with one of slots 0 to 2,
  // then i = 2 swaps slot 1 with slot 0 or 1.
  for (size_t i = choices.size(); i > 1; --i)
    std::swap(choices[i - 1], choices[next_random(&state) % i]);
  return choices;
}

bool layout_with_choices(const std::string& text, const std::vector<std::string>& choices,
                         std::string lines[5]) {
  std::vector<std::string> items;
  for (size_t i = 0; i < choices.size(); ++i)
    items.push_back(std::string(1, char('A' + i)) + ") " + choices[i]);
  const size_t width = size_t(kQuestionLineLength);
  // The options on lines of their own after the text.
  if (wrap_question(text, lines)) {
    int used = 0;
    while (used < 5 && !lines[used].empty()) ++used;
    std::string current;
    bool fits = used < 5;
    for (const std::string& item : items) {
      if (!fits) break;
      if (item.size() > width) {
        fits = false;
      } else if (current.empty()) {
        current = item;
      } else if (current.size() + 2 + item.size() <= width) {
        // Two spaces part the options: a 28-byte line, the spaces and a 30-byte option make
        // exactly 60 and stay together, while a 31-byte option starts the next line.
        current += "  " + item;
      } else {
        lines[used++] = current;
        current = item;
        fits = used < 5;
      }
    }
    if (fits && !current.empty()) lines[used++] = current;
    if (fits) return true;
  }
  // Running on after the text.
  std::string all = text;
  for (const std::string& item : items) all += " " + item;
  return wrap_question(all, lines);
}
