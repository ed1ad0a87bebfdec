/*
 * Answers questions about CLI11 options and commands, so that the generators share one reading of
 * the definitions. Nothing is stored: each function computes its answer from the object passed in.
 * The returned pointers refer to objects owned by the application and are valid only while it
 * lives.
 */
#include "cli_docs/definitions.h"

#include <cctype>

std::vector<const CLI::Option*> shown_options(const CLI::App& app) {
  return app.get_options([](const CLI::Option* option) { return !option->get_group().empty(); });
}

std::vector<const CLI::App*> shown_commands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App* command) { return !command->get_group().empty(); });
}

bool is_flag(const CLI::Option& option) {
  // CLI11 gives a flag an expected maximum of zero values.
  return !option.get_positional() && option.get_expected_max() == 0;
}

std::string value_name(const CLI::Option& option) {
  std::string text = option.get_option_text();
  size_t first = text.find_first_not_of(' ');
  // Blanks around the text are cut off, and a text of blanks alone counts as none, so the name
  // falls back to the definition.
  if (first != std::string::npos) return text.substr(first, text.find_last_not_of(' ') + 1 - first);
  if (option.get_positional()) return option.get_name();
  std::string name;
  if (!option.get_lnames().empty())
    name = option.get_lnames().front();
  else if (!option.get_snames().empty())
    name = option.get_snames().front();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// CLI11 names a checked option's type "TYPE:CHECK:CHECK..."; IsMember's
// check reads "{a,b,c}".
std::vector<std::string> value_choices(const CLI::Option& option) {
  std::vector<std::string> choices;
  std::string type = option.get_type_name();
  size_t open = type.find(":{");
  if (open == std::string::npos) return choices;
  size_t close = type.find('}', open);
  if (close == std::string::npos) return choices;
  std::string list = type.substr(open + 2, close - open - 2);
  // For "TEXT:{csv,json}" the list is "csv,json": commas are found at 3 and then at the end, 8,
  // which sets at to 9 and stops the loop. Empty parts are skipped.
  for (size_t at = 0; at <= list.size();) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    if (comma > at) choices.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return choices;
}

bool is_repeated(const CLI::Option& option) {
  return option.get_positional() && option.get_items_expected_max() > 1;
}
