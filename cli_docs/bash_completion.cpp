/*
 * Turns a tree of CLI11 commands into one bash script made of lookup functions and a fixed driver.
 * The definitions are first flattened into a list with one entry per command, each option and
 * argument reduced to a short word for the kind of its value. From that list come three shell
 * functions, each a case statement that answers through REPLY variables. The driver, appended
 * last, walks the words before the cursor, asks those functions which command it is in and what is
 * expected next, and offers matches. The kind words are thus a contract between the C++ code and
 * the shell text, and a new one must be added to both.
 */
#include "cli_docs/bash_completion.h"

#include <utility>

#include "cli_docs/definitions.h"

namespace {

// The script's word for what completes a value: "flag" (an option without
// a value), "nothing", "file", "dir", "datadir", "table" or "words W ...".
std::string value_word(const CLI::Option& option, const std::vector<ValueCompletion>& values) {
  // Flags are told apart first because the driver has to know whether the next word belongs to the
  // option: after a flag it does not skip one.
  if (is_flag(option)) return "flag";
  // A list checked by the option itself wins over the caller's table. Choices csv and json give
  // "words csv json"; the driver strips the leading "words " and splits the rest at blanks, so a
  // choice cannot contain one.
  std::vector<std::string> choices = value_choices(option);
  if (!choices.empty()) {
    std::string words = "words";
    for (const std::string& choice : choices) words += " " + choice;
    return words;
  }
  std::string name = value_name(option);
  for (const ValueCompletion& value : values) {
    // The first entry with this name decides, as every kind returns at once.
    if (name != value.value_name) continue;
    switch (value.kind) {
      case ValueKind::kNothing:
        return "nothing";
      case ValueKind::kFile:
        return "file";
      case ValueKind::kDirectory:
        return "dir";
      case ValueKind::kDataDir:
        return "datadir";
      case ValueKind::kTable:
        return "table";
      case ValueKind::kWords:
        // A null list leaves "words " with nothing after it, which the driver still recognises and
        // answers with no offers.
        return std::string("words ") + (value.words ? value.words : "");
    }
  }
  return "nothing";
}

// What the script knows of one command: its path ("" for the program,
// "questions import"), the commands below it, its options (with those it
// lets through from its parent) and its arguments in order.
struct CommandWords {
  std::string path;
  std::vector<std::string> commands;
  std::vector<std::pair<std::string, std::string>> options;  // name, value word
  std::vector<std::pair<std::string, bool>> arguments;       // value word, repeated
};

// Appends the entry for app, then those of the commands below it, depth first. The path grows by
// one name at each level, so import under questions becomes "questions import", the same text the
// driver builds from the words typed.
void collect(const CLI::App& app, const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& inherited,
             const std::vector<ValueCompletion>& values, std::vector<CommandWords>* out) {
  CommandWords words;
  words.path = path;
  for (const CLI::Option* option : shown_options(app)) {
    // Arguments keep the order of their definition, because their index here is the argument
    // number the driver counts.
    if (option->get_positional()) {
      words.arguments.emplace_back(value_word(*option, values), is_repeated(*option));
      continue;
    }
    std::string kind = value_word(*option, values);
    // CLI11 keeps names without dashes, so they are put back here. Each spelling gets its own
    // entry with the same kind: an option -d,--dir is found under either.
    for (const std::string& name : option->get_snames())
      words.options.emplace_back("-" + name, kind);
    for (const std::string& name : option->get_lnames())
      words.options.emplace_back("--" + name, kind);
  }
  // A command that lets unknown options fall through also accepts its parent's, so they are
  // offered there too.
  if (app.get_fallthrough()) {
    for (const auto& option : inherited) {
      // The command's own definition hides an inherited option of the same name. Adding both would
      // offer the name twice.
      bool own = false;
      for (const auto& mine : words.options) own |= mine.first == option.first;
      if (!own) words.options.push_back(option);
    }
  }
  std::vector<const CLI::App*> commands = shown_commands(app);
  for (const CLI::App* command : commands) words.commands.push_back(command->get_name());
  // Copied before words is moved into the list. The copy already holds what was inherited, so an
  // option can pass down several levels as long as each command on the way falls through.
  std::vector<std::pair<std::string, std::string>> options = words.options;
  out->push_back(std::move(words));
  for (const CLI::App* command : commands)
    collect(*command, path.empty() ? command->get_name() : path + " " + command->get_name(),
            options, values, out);
}

// Separates the words with single blanks, which the driver splits again with read -ra; a name with
// a blank in it would come apart.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The body of the script; @FN@ stands for the function's name, @PROGRAM@
// for the program's.
constexpr const char* kDriver = R"(
# Offers those of the words after $1 (the cursor's word) that begin with
# it, as they are: compgen -W would expand them, and a table name comes
# from a file name.
@FN@_matching()
{
    local word prefix=$1
    shift
    for word in "$@"; do
        [[ $word == "$prefix"* ]] && COMPREPLY+=("$word")
    done
}

# Completes a value of the kind $1 (see @FN@_option) from the word at the
# cursor; $2 is the data directory.
@FN@_value()
{
    local file names=() choices
    case "$1" in
        file) _filedir ;;
        dir | datadir) _filedir -d ;;
        table)
            for file in "$2"/*.[Dd][Bb]; do
                [[ -f $file ]] || continue
                file=${file##*/}
                file=${file%.*}
                names+=("${file,,}")
            done
            @FN@_matching "$cur" "${names[@]}"
            ;;
        words\ *)
            read -ra choices <<<"${1#words }"
            @FN@_matching "$cur" "${choices[@]}"
            ;;
    esac
}

@FN@()
{
    local cur prev words cword split
    _init_completion -s || return

    # The words before the cursor: the commands named, the values of
    # options (the data directory's among them), the arguments.
    local REPLY REPLY_COMMANDS REPLY_OPTIONS
    local path="" dir=. argument=0 value="" i word list
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ $word == -?* ]]; then
            @FN@_option "$path" "${word%%=*}"
            [[ -z $REPLY || $REPLY == flag ]] && continue
            if [[ $word == *=* ]]; then
                [[ $REPLY == datadir ]] && dir=${word#*=}
                continue
            fi
            if ((++i == cword)); then
                value=$REPLY
                break
            fi
            [[ $REPLY == datadir ]] && dir=${words[i]}
            continue
        fi
        @FN@_words "$path"
        if [[ " $REPLY_COMMANDS " == *" $word "* ]]; then
            path=${path:+$path }$word
            argument=0
        else
            ((argument++))
        fi
    done
    [[ $dir == "~/"* ]] && dir=$HOME/${dir#"~/"}

    if [[ $split == true ]]; then
        @FN@_option "$path" "$prev"
        [[ -n $REPLY && $REPLY != flag ]] && value=$REPLY
    fi
    if [[ -n $value ]]; then
        @FN@_value "$value" "$dir"
        return
    fi
    @FN@_words "$path"
    if [[ $cur == -* ]]; then
        read -ra list <<<"$REPLY_OPTIONS"
        @FN@_matching "$cur" "${list[@]}"
    elif [[ -n $REPLY_COMMANDS ]]; then
        read -ra list <<<"$REPLY_COMMANDS"
        @FN@_matching "$cur" "${list[@]}"
    else
        @FN@_argument "$path" "$argument"
        @FN@_value "$REPLY" "$dir"
    fi
} &&
    complete -F @FN@ @PROGRAM@
)";

// Replaces every occurrence of from, which must not be empty. The search goes on behind the
// inserted text, so a replacement that contains from is not expanded again.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// `text` for the inside of a double-quoted shell word.
std::string quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    // These four characters keep a special meaning between double quotes in bash. A value a$b is
    // written as a\$b, and the shell reads it back unchanged.
    if (c == '"' || c == '$' || c == '`' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// Emits the lookup functions ahead of the driver. Placeholders are filled in the fixed text alone,
// so a definition that happened to contain one would come through as it is.
std::string bash_completion(const CLI::App& app, const std::string& program,
                            const std::vector<ValueCompletion>& values) {
  std::vector<CommandWords> commands;
  collect(app, "", {}, values, &commands);

  std::string function = "_" + program;
  // Only the function's name is changed: for trivia-db it is _trivia_db, while the complete
  // command still registers trivia-db as typed.
  for (char& c : function)
    if (c == '-' || c == '.') c = '_';
  // The script's own text, with its names put in (never the definitions'
  // words, which are quoted as they are).
  auto fixed = [&](const char* text) {
    return replaced(replaced(text, "@FN@", function), "@PROGRAM@", program);
  };

  std::string out = fixed(
      "# bash completion for @PROGRAM@, written by the build from the program's\n"
      "# own command-line definitions.\n\n"
      "# What the option $2 of the command $1 takes: \"flag\" for no value, \"\"\n"
      "# for an option the command does not know, else the kind of its value.\n"
      "@FN@_option()\n{\n    case \"$1|$2\" in\n");
  // The case key joins path and option with a bar, as in "questions import|--dir"; for the program
  // itself the path is empty and the key is "|--dir".
  for (const CommandWords& command : commands)
    for (const auto& [name, kind] : command.options)
      out += "        \"" + quoted(command.path + "|" + name) + "\") REPLY=\"" + quoted(kind) +
             "\" ;;\n";
  // An unknown option gives an empty REPLY, which the driver treats like a flag: it skips the
  // option and does not take the next word as its value.
  out += "        *) REPLY=\"\" ;;\n    esac\n}\n\n";

  out += fixed(
      "# The commands and the options of the command $1.\n@FN@_words()\n{\n"
      "    case \"$1\" in\n");
  // Every command gets a branch, even one with no commands or options, and each branch sets both
  // variables. They belong to the driver, so a value left from an earlier lookup must not survive.
  for (const CommandWords& command : commands) {
    std::vector<std::string> names;
    for (const auto& option : command.options) names.push_back(option.first);
    out += "        \"" + quoted(command.path) + "\")\n            REPLY_COMMANDS=\"" +
           quoted(joined(command.commands)) + "\"\n            REPLY_OPTIONS=\"" +
           quoted(joined(names)) + "\"\n            ;;\n";
  }
  out += "        *) REPLY_COMMANDS=\"\" REPLY_OPTIONS=\"\" ;;\n    esac\n}\n\n";

  out += fixed(
      "# What completes the argument $2 (from 0) of the command $1.\n@FN@_argument()\n{\n"
      "    case \"$1|$2\" in\n");
  for (const CommandWords& command : commands) {
    for (size_t i = 0; i < command.arguments.size(); ++i) {
      const auto& [kind, repeated] = command.arguments[i];
      // For a repeated argument the star stands outside the quotes and so is a pattern. With a
      // single argument first and a repeated one second, the keys are "path|0" and "path|"*; bash
      // takes the first match, so 0 finds the former and 1, 2 and onward the latter.
      out += "        \"" + quoted(command.path) + "|" +
             (repeated ? "\"*" : std::to_string(i) + "\"") + ") REPLY=\"" + quoted(kind) +
             "\" ;;\n";
    }
  }
  // Reached by an argument beyond those defined, or by a command that takes none; the driver then
  // offers nothing.
  out += "        *) REPLY=nothing ;;\n    esac\n}\n";
  out += fixed(kDriver);
  return out;
}
