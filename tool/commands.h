// The subcommands of trivia-db, each a function from its parsed arguments
// to the program's exit status: 0 done (check: every table sound), 1 a
// problem found or an input refused, 2 a usage error or a file that
// cannot be read (a table another program holds among them). Data goes to
// `out`, messages to `err`.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tool/formats.h"

struct Streams {
  std::FILE* out;
  std::FILE* err;
};

int run_check(const std::vector<std::string>& tables, bool json, Streams io);
int run_info(const std::vector<std::string>& tables, bool json, Streams io);
int run_dump(const std::string& table, const std::string& index, DataFormat format, bool raw,
             Streams io);
int run_load(const std::string& table, const std::string& file, std::optional<DataFormat> format,
             bool raw, Streams io);

struct QuestionImport {
  std::string bank;
  std::string file;
  std::optional<DataFormat> format;
  int retries = 0;  // --retries (0 none)
  bool skip_invalid = false;
  bool raw = false;
};
int run_questions_import(const QuestionImport& args, Streams io);
int run_questions_export(const std::string& bank, DataFormat format, bool raw, Streams io);

int run_reindex(const std::string& table, Streams io);
int run_compact(const std::string& table, Streams io);
