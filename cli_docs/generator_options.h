// The hidden options with which the build has a program write its own
// documentation from its command-line definitions, so that the manual page
// and the completion never drift from them:
//   --generate-manual            the OPTIONS and COMMANDS of its manual page
//   --generate-bash-completion   its bash completion script
// Either one stops the parse at once (CLI::Success, before any check of
// required commands or arguments) with the text in *out. --help does not
// show them.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli_docs/bash_completion.h"

// Add them to `app` after every other definition has been made (they are
// read when the option is met). Without `completion` there is no
// --generate-bash-completion.
void add_generator_options(CLI::App* app, const std::string& program, std::string* out,
                           const std::vector<ValueCompletion>* completion);
