// The editor's command line: what it asks for, read before the terminal is
// taken over so that --help, --version and every refusal work without one.
#pragma once

#include <string>

#include "program_version.h"

// The version --version prints, the same as trivia-db's.
inline constexpr const char* app_version = kProgramVersion;

struct CommandLine {
  bool question_init = false;  // the word qinit first among the words, or --qinit
  std::string data_dir = ".";  // -d / --data: where the data files are
  bool mouse = true;           // false with --no-mouse
};

// What reading the command line came to.
struct CommandLineResult {
  // -1: go on and run the editor with `options`; otherwise end the program
  // with this status after printing `out` to standard output and `err` to
  // standard error (0 for --help and --version, 2 for a command line that
  // cannot be read, 1 for a data directory that cannot be used).
  int exit_status = -1;
  std::string out;
  std::string err;
  CommandLine options;
};

// Reads argv. Options: -h/--help, --version, -d/--data DIR, --qinit,
// --no-mouse; words that are not options are allowed and only a first
// word of exactly "qinit" has a meaning. An unknown option or a missing
// value gives one line on `err` and status 2. A data directory given with
// -d must be a directory the program can create files in.
CommandLineResult app_parse_command_line(int argc, const char* const* argv);

// Whether `dir` can hold the data files: "" when it can, else the reason
// it cannot, in words for the operator.
std::string app_data_dir_problem(const std::string& dir);
