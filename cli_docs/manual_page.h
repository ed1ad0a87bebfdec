// The parts of a manual page that a program's command-line definitions
// hold, in roff (man macros): the OPTIONS section and, for a program with
// commands, the COMMANDS section with one subsection per command (its
// synopsis, what it does, its arguments and options), commands within
// commands after their parent. The prose around them lives in the page's
// own source; the build puts the two together.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// `program` is the name the page is for (the parse sets app's own name
// from argv[0], a path).
std::string manual_sections(const CLI::App& app, const std::string& program);

// `text` as roff running text: backslashes and hyphens escaped, a line
// that would start with a control character guarded, line breaks as
// spaces.
std::string roff_text(const std::string& text);
