// A bash completion script for a program, written from its CLI11
// definitions: its commands, each command's options (and its parent's,
// for a command that lets them through), the values of options checked
// against a list, and for the other values and arguments what the caller's
// table says their value name stands for. The script uses the helpers of
// the bash-completion package (_init_completion, _filedir).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

enum class ValueKind {
  kNothing,    // no completion (a number, a free text)
  kFile,       // a file name
  kDirectory,  // a directory name
  kDataDir,    // a directory that holds the tables (the tables offered come from it)
  kTable,      // a table of the data directory: the names of its .DB files
  kWords,      // one of the words listed
};

// What a value named `value_name` (see value_name() in definitions.h:
// "TABLE", "FILE", "DIR") is completed with.
struct ValueCompletion {
  const char* value_name;
  ValueKind kind;
  const char* words;  // kWords: the words, separated by spaces
};

// The script for `program` (the command the user types). Values whose
// name is in none of `values` get no completion, unless their option is
// checked against a list.
std::string bash_completion(const CLI::App& app, const std::string& program,
                            const std::vector<ValueCompletion>& values);
