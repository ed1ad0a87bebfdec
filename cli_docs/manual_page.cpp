/*
 * Writes the options and commands of a CLI11 application as roff sections. Everything is appended
 * to one string: the application's own items first, then a subsection for each shown command,
 * reached by recursion. Text from the definitions passes through roff_text, directly or inside
 * bold and italic, before markup is put around it. It must pass just once, since a second pass
 * would escape the backslashes of the first.
 */
#include "cli_docs/manual_page.h"

#include "cli_docs/definitions.h"

namespace {

// Ends with a switch to roman, not to the font used before, so bold and italic pieces are set side
// by side and not nested.
std::string bold(const std::string& text) {
  return "\\fB" + roff_text(text) + "\\fR";
}

std::string italic(const std::string& text) {
  return "\\fI" + roff_text(text) + "\\fR";
}

// The description as written, without the line breaks at its end.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// "\fB-d\fR, \fB--dir\fR \fIDIR\fR", "\fB--format\fR \fBcsv\fR|\fBjson\fR",
// "\fITABLE\fR ...".
std::string item_label(const CLI::Option& option) {
  if (option.get_positional())
    return italic(value_name(option)) + (is_repeated(option) ? " ..." : "");
  std::string label;
  for (const std::string& name : option.get_snames())
    label += (label.empty() ? "" : ", ") + bold("-" + name);
  for (const std::string& name : option.get_lnames())
    label += (label.empty() ? "" : ", ") + bold("--" + name);
  // A flag's label ends with its names, as there is no value to show.
  if (is_flag(option)) return label;
  std::vector<std::string> choices = value_choices(option);
  if (choices.empty()) return label + " " + italic(value_name(option));
  std::string values;
  for (const std::string& choice : choices) values += (values.empty() ? "" : "|") + bold(choice);
  return label + " " + values;
}

void write_items(const CLI::App& app, std::string* out) {
  // Arguments first, as in --help.
  for (bool positional : {true, false}) {
    // The options are walked twice, once for each kind, which keeps the order of definition within
    // each group.
    for (const CLI::Option* option : shown_options(app)) {
      if (option->get_positional() != positional) continue;
      *out += ".TP\n" + item_label(*option) + "\n" + roff_text(trimmed(option->get_description())) +
              "\n";
    }
  }
}

// ".B trivia-db questions import" and its arguments: "[OPTIONS] BANK FILE".
std::string synopsis(const CLI::App& command, const std::string& path) {
  std::string line = bold(path);
  bool has_options = false;
  // The list is gone through once for the [OPTIONS] mark and again for the arguments, because the
  // mark comes before them wherever the options were defined.
  for (const CLI::Option* option : shown_options(command)) has_options |= !option->get_positional();
  if (has_options) line += " [" + italic("OPTIONS") + "]";
  if (!shown_commands(command).empty()) line += " " + italic("COMMAND");
  for (const CLI::Option* option : shown_options(command)) {
    if (!option->get_positional()) continue;
    std::string word = italic(value_name(*option)) + (is_repeated(*option) ? " ..." : "");
    // Square brackets mark an argument that may be left out: a repeated FILE that is not required
    // reads [FILE ...].
    line += " " + (option->get_required() ? word : "[" + word + "]");
  }
  return line;
}

void write_command(const CLI::App& command, const std::string& parents, const std::string& program,
                   std::string* out) {
  // The name is the full path below the program, so import under questions is headed "questions
  // import". Subsections do not nest in the page, and the heading has to tell where the command
  // belongs.
  std::string name = parents.empty() ? command.get_name() : parents + " " + command.get_name();
  *out += ".SS " + roff_text(name) + "\n" + synopsis(command, program + " " + name) + "\n.PP\n" +
          roff_text(trimmed(command.get_description())) + "\n";
  std::vector<const CLI::App*> below = shown_commands(command);
  if (!below.empty()) {
    std::string list;
    for (const CLI::App* sub : below)
      list += (list.empty() ? "" : ", ") + bold(name + " " + sub->get_name());
    *out += "Its commands: " + list + ".\n";
  }
  write_items(command, out);
  // Each command is followed by those below it, before its next sibling, with its own path as
  // their prefix.
  for (const CLI::App* sub : below) write_command(*sub, name, program, out);
}

}  // namespace

// Escapes text so that roff prints it literally: a backslash becomes \e, and a dash becomes \-,
// which prints as the minus sign that options are typed with.
std::string roff_text(const std::string& text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    // Line breaks become blanks first, so only the first character can stand at the start of a
    // line. There a dot or an apostrophe would begin a request, and \& in front prevents it: .DB
    // becomes \&.DB.
    if (c == '\n') c = ' ';
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    line_start = false;
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

std::string manual_sections(const CLI::App& app, const std::string& program) {
  std::string out = ".SH OPTIONS\n";
  write_items(app, &out);
  std::vector<const CLI::App*> commands = shown_commands(app);
  // Without shown commands the page gets no COMMANDS heading.
  if (commands.empty()) return out;
  out += ".SH COMMANDS\n";
  for (const CLI::App* command : commands) write_command(*command, "", program, &out);
  return out;
}
