// terminfo capabilities the terminal backend reads.
#pragma once

#include <string>

// A string capability of the current terminal, "" when it has none.
std::string term_capability(const char* name);

