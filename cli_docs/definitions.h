// What the documentation generators read from a program's CLI11
// definitions: which options and commands are shown, and how each option's
// value is named. The generators (manual_page.h, bash_completion.h) and the
// hidden options that run them (generator_options.h) make up cli_docs/, a
// leaf beside the layers: it includes CLI11 and the standard library only,
// and nothing of the project.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// Options and positionals of `app` that its --help shows (a hidden one has
// an empty group), in the order they were defined.
std::vector<const CLI::Option*> shown_options(const CLI::App& app);

// The commands of `app` that its --help shows, in the order defined.
std::vector<const CLI::App*> shown_commands(const CLI::App& app);

// Whether `option` takes no value (a flag).
bool is_flag(const CLI::Option& option);

// The name of the value `option` takes, as the reader sees it: the text
// given with option_text() ("DIR"), else a positional's own name ("TABLE"),
// else the option's long name in capitals ("--index" gives "INDEX").
std::string value_name(const CLI::Option& option);

// The only values `option` accepts when it is checked with CLI::IsMember
// ("--format" with {csv,json,jsonl}), else none.
std::vector<std::string> value_choices(const CLI::Option& option);

// Whether the positional `option` takes any number of values.
bool is_repeated(const CLI::Option& option);
