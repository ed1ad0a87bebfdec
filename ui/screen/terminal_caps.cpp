// terminfo access for the terminal backend.
#include "ui/screen/terminal_caps.h"

#include <curses.h>

std::string term_capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}
