// terminfo access for the terminal backend.
#include "ui/terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <cctype>
#include <cstring>

namespace {

// Length of the padding delay that starts at `text` ("$<" included,
// ">" included), or 0 when `text` does not start one.
size_t padding_length(const char* text) {
  if (text[0] != '$' || text[1] != '<') return 0;
  size_t i = 2;
  bool digit_seen = false;
  bool point_seen = false;
  for (; text[i] != 0 && text[i] != '>'; i++) {
    char c = text[i];
    if (isdigit(static_cast<unsigned char>(c))) {
      digit_seen = true;
    } else if (c == '.' && !point_seen) {
      point_seen = true;
    } else if (c != '*' && c != '/') {
      return 0;
    }
  }
  // Text that ends before ">" or holds no digit, such as "$<*>", is no delay. For "$<5/>" i stops
  // at 4 and the length is 5.
  if (text[i] != '>' || !digit_seen) return 0;
  return i + 1;
}

}  // namespace

std::string term_strip_padding(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  while (*text != 0) {
    size_t skip = padding_length(text);
    if (skip > 0) {
      text += skip;
    } else {
      // Only one character is copied, so after a "$" that starts no delay the scan resumes right
      // behind it.
      out += *text++;
    }
  }
  return out;
}

std::string term_capability(const char* name) {
  char* value = tigetstr(name);
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return term_strip_padding(value);
}

std::string term_with_params(const std::string& capability, int first, int second) {
  if (capability.empty()) return "";
  // tiparm's result lies in a buffer its next call may overwrite, so it is copied here. A null
  // result becomes "".
  return term_strip_padding(tiparm(capability.c_str(), first, second));
}
