// trivia-db: the SysOp's command-line tool for the data files the editor
// and the door game share: check, dump and load, question import and
// export, reindex, compact and info, the score bulletin and the web site.
// Run in the data directory, or with
// -d DIR (--data DIR, --dir DIR) before or after the command; file names
// are taken from the directory the command was started in.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "cli_docs/generator_options.h"
#include "program_version.h"
#include "tool/command_support.h"
#include "tool/commands.h"
#include "tool/questions.h"
#include "tool/text.h"

namespace {

// The --format option: its text, checked against the three names.
CLI::Option* add_format(CLI::App* command, std::string* format, const char* help) {
  // The check runs only on a value given on the command line, so the initial value of *format
  // stands when the option is absent. The option is returned so that load and import can ask
  // whether it was given at all.
  return command->add_option("--format", *format, help)
      ->check(CLI::IsMember({"csv", "json", "jsonl"}));
}

// What the completion offers for each kind of value the commands name.
const std::vector<ValueCompletion> kCompletedValues = {
    {"DIR", ValueKind::kDataDir, nullptr},
    {"TABLE", ValueKind::kTable, nullptr},
    {"FILE", ValueKind::kFile, nullptr},
    {"BANK", ValueKind::kWords, "standard advanced"},
};

// Callers pass either a name that --format has already accepted or the initial "csv", so the
// answer of the parse is not looked at.
DataFormat format_named(const std::string& name) {
  DataFormat format = DataFormat::kCsv;
  parse_format_name(name, &format);
  return format;
}

// A table argument: the bank names stand for their tables.
std::string table_named(const std::string& name) {
  // `bank` gets a value only when the name is one of the two banks, and is read only then. Another
  // name, the empty one included, passes through unchanged.
  Bank bank;
  return parse_bank_name(name, &bank) ? bank_table(bank) : name;
}

// The words of the command line before any option that takes none of its
// own: the first is the command, and for "questions" and "players" the
// second its command. Options with a value (-d DIR) are stepped over.
std::vector<std::string> command_words(int argc, char** argv) {
  // Reads argv by hand because this runs before the real parse. "-d DIR questions import F" gives
  // questions and import; "dump standard" gives dump alone.
  std::vector<std::string> words;
  for (int i = 1; i < argc && words.size() < 2; ++i) {
    std::string a = argv[i];
    // Only the spelling with a separate value is stepped over. "--data=DIR" is a single word
    // starting with a dash, so it ends the scan below and the command is left to the library to
    // judge.
    if (a == "-d" || a == "--data" || a == "--dir") {
      ++i;
      continue;
    }
    if (a.rfind("-", 0) == 0) break;
    words.push_back(a);
    // Only these two commands have commands of their own. After another one the next word is an
    // argument, such as a table name, and must not be looked up as a command.
    if (words[0] != "questions" && words[0] != "players") break;
  }
  return words;
}

// Names an unknown command, which the command-line library only reports
// as a missing one. 0 when the words are known commands.
int unknown_command(const CLI::App& app, const std::vector<std::string>& words) {
  // `at` moves down to each command as it is found, so the second word is looked up among the
  // commands of the first. With no words at all the answer is 0, and the library reports the
  // missing command.
  const CLI::App* at = &app;
  for (const std::string& w : words) {
    bool found = false;
    std::string names;
    // The empty filter asks for all declared subcommands. Without an argument the call would give
    // only the parsed ones, and nothing has been parsed yet.
    for (const CLI::App* sub : at->get_subcommands({})) {
      names += (names.empty() ? "" : ", ") + sub->get_name();
      if (sub->get_name() == w) {
        at = sub;
        found = true;
        break;
      }
    }
    // The list of names is complete here: the loop stops early only when it finds a match, and
    // then the list is not used.
    if (!found) {
      std::fprintf(stderr, "trivia-db: unknown command \"%s\" (the commands: %s)\n", w.c_str(),
                   names.c_str());
      return 2;
    }
  }
  return 0;
}

// A path named from the directory the program started in, made absolute
// so that it stays right after the change into the data directory.
std::string from_start(const std::string& path) {
  // An empty path means the option was not given and "-" means standard output; made absolute,
  // both would turn into file names.
  if (path.empty() || path == "-") return path;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // When the current directory cannot be determined, the path stays as it was given.
  return ec ? path : absolute.string();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"trivia-db: check, dump, load, import and repair the trivia door's data files"};
  // Exactly one command must be given. The dispatch at the end relies on this, as do the variables
  // that several commands share.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("trivia-db ") + kProgramVersion);
  // -d is taken after the command too.
  app.fallthrough();
  // Stays empty without -d, which below means that no change of directory takes place.
  std::string dir;
  app.add_option("-d,--data,--dir", dir, "the data directory (default: the current one)")
      ->option_text("DIR");

  std::vector<std::string> tables;
  // Shared by check, info, find and top. One command runs at a time, so sharing is harmless; the
  // same holds for table, file, raw, format, bank and backup_dir further down.
  bool json = false;
  CLI::App* check = app.add_subcommand("check", "check every table (or the named ones) for damage");
  check->add_option("TABLE", tables, "tables to check (default: every .DB file)");
  check->add_flag("--json", json, "write the report as JSON");

  CLI::App* info = app.add_subcommand("info", "records, free space, files and indexes of tables");
  info->add_option("TABLE", tables, "tables (default: every .DB file)");
  info->add_flag("--json", json, "write as JSON");

  std::string table, index, file;
  // The default for dump and export. load and import write to in_format_value instead, because for
  // them a missing --format means that the file name decides, not CSV.
  std::string format = "csv";
  bool raw = false;
  CLI::App* dump = app.add_subcommand("dump", "write every record of a table to standard output");
  dump->add_option("TABLE", table, "the table (standard and advanced name the banks)")->required();
  dump->add_option("--index", index, "the index whose order to follow (default: file order)");
  add_format(dump, &format, "csv (default), json or jsonl");
  dump->add_flag("--raw", raw, "write the stored code page 437 bytes instead of UTF-8");

  // Filled only after the parse, and only when load was given --format; empty, it tells run_load
  // that no format was named.
  std::optional<DataFormat> in_format;
  std::string in_format_value;
  CLI::App* load = app.add_subcommand("load", "add the records of a CSV or JSON file to a table");
  load->add_option("TABLE", table, "the table (standard and advanced name the banks)")->required();
  load->add_option("FILE", file, "the file of records")->required();
  CLI::Option* load_format =
      add_format(load, &in_format_value, "csv, json or jsonl (default: from the file name)");
  load->add_flag("--raw", raw, "the file holds code page 437 bytes, not UTF-8");
  bool load_skip_invalid = false;
  load->add_flag("--skip-invalid", load_skip_invalid,
                 "store the rows that can be stored and list the others, instead of refusing all");
  std::string load_backup;
  load->add_option("--backup", load_backup, "first copy every table into DEST (as backup does)");
  load->footer(
      "Columns: the table's own field names (trivia-db info TABLE lists them), in any "
      "order; a field no column gives is stored empty. Into the door's tables only records "
      "that keep the door's rules (the ones trivia-db check applies) are stored.");

  CLI::App* questions = app.add_subcommand("questions", "bulk entry of questions");
  questions->require_subcommand(1);
  // Most options write straight into this structure. The format, difficulty, column map, delimiter
  // and --html go through local variables first, as they need converting or checking after the
  // parse.
  QuestionImport import_args;
  CLI::App* import = questions->add_subcommand("import", "add the questions of a CSV or JSON file");
  import->add_option("BANK", import_args.bank, "standard or advanced")->required();
  import->add_option("FILE", import_args.file, "the file of questions")->required();
  CLI::Option* import_format =
      add_format(import, &in_format_value, "csv, json or jsonl (default: from the file name)");
  import
      ->add_option("--retries", import_args.retries,
                   "the retry limit (1-20) of rows that give none")
      ->check(CLI::Range(1, 20));
  std::string difficulty;
  // Kept so that count() can tell an option given with an empty value, which is refused below,
  // from one that is absent.
  CLI::Option* difficulty_option =
      import->add_option("--difficulty", difficulty,
                         "the difficulty (1-3 or hard, medium, easy) of rows that give none");
  std::vector<std::string> maps;
  import
      ->add_option("--map", maps, "COLUMN=FIELD: the file's column COLUMN gives FIELD (repeatable)")
      ->take_all();
  std::string delimiter;
  import->add_option(
      "--delimiter", delimiter,
      "the CSV separator: one character, or tab (default: detected from the header)");
  bool html = false;
  import->add_flag("--html", html, "decode HTML character references (published sets: always)");
  import
      ->add_option("--decode", import_args.decode,
                   "every text is url (percent-encoded) or base64 (default: detected)")
      ->check(CLI::IsMember({"url", "base64"}));
  import->add_flag("--choices", import_args.choices,
                   "write a multiple-choice item's options into its text (A) ... B) ...)");
  import->add_flag("--allow-duplicates", import_args.allow_duplicates,
                   "store questions the bank or the file holds already");
  import->add_flag("--skip-invalid", import_args.skip_invalid,
                   "store the good rows and list the bad ones");
  import->add_flag("--dry-run", import_args.dry_run,
                   "check every row and report, without writing anything");
  import->add_flag("--raw", import_args.raw, "the file holds code page 437 bytes, not UTF-8");
  import->add_option("--backup", import_args.backup,
                     "first copy every table into DEST (as backup does)");
  import->footer(kQuestionColumnsHelp);
  std::string bank;
  CLI::App* export_cmd = questions->add_subcommand("export", "write a bank as CSV or JSON");
  export_cmd->add_option("BANK", bank, "standard or advanced")->required();
  add_format(export_cmd, &format, "csv (default), json or jsonl");
  export_cmd->add_flag("--raw", raw, "write the stored code page 437 bytes instead of UTF-8");
  export_cmd->footer(
      "Columns written: number, question1-question5, answer, hint1, hint2, "
      "keyw1-keyw6, and for the standard bank retries and difficulty.");

  std::vector<std::string> words;
  CLI::App* find = questions->add_subcommand(
      "find", "list the questions in which every word starts a word of the text");
  // Declared before WORDS, so the first plain argument is the bank and the rest are the words.
  find->add_option("BANK", bank, "standard or advanced")->required();
  find->add_option("WORDS", words, "the words to look for (none: every question)");
  find->add_flag("--json", json, "write as JSON");

  CLI::App* players = app.add_subcommand("players", "the players of userfile");
  players->require_subcommand(1);
  int top_count = 10;
  CLI::App* top = players->add_subcommand("top", "the players with the most points");
  top->add_option("N", top_count, "how many (default 10)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // The whole text has to be the number: "5x" leaves `end` short of the text's end, a
            // number too big for an int sets `fault`, and one below 0 fails the last test. An
            // empty answer tells the library that the value is accepted.
            int value = -1;
            auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (fault == std::errc() && end == text.data() + text.size() && value >= 0) return "";
            return "a whole number, 0 or more, not " + text;
          },
          "0 or more"));
  top->add_flag("--json", json, "write as JSON");
  CLI::App* duplicates =
      questions->add_subcommand("duplicates", "list the questions a bank holds more than once");
  duplicates->add_option("BANK", bank, "standard or advanced")->required();

  // The destination for backup and the source for restore.
  std::string backup_dir;
  CLI::App* backup = app.add_subcommand(
      "backup", "copy every table into DEST as one consistent set (while no program writes)");
  backup->add_option("DEST", backup_dir, "the directory of the copy (new or empty)")->required();
  CLI::App* restore = app.add_subcommand(
      "restore", "put a backup back after checking it, each table whole or not at all");
  restore->add_option("SRC", backup_dir, "the directory of the backup")->required();

  CLI::App* reindex = app.add_subcommand("reindex", "rebuild a table's .IDX file from its records");
  reindex->add_option("TABLE", table, "the table")->required();
  CLI::App* compact =
      app.add_subcommand("compact", "rewrite a table without free blocks, keeping every record");
  compact->add_option("TABLE", table, "the table")->required();

  BulletinArgs bulletin_args;
  // Has its own variable because the bulletin's format names differ from those of the data files
  // that `format` holds.
  std::string bulletin_format = "ansi";
  CLI::App* bulletin = app.add_subcommand(
      "bulletin", "write the top players as a bulletin for the board to show at logon");
  bulletin
      ->add_option("-n,--top", bulletin_args.top,
                   "how many players (default 10, at most " + std::to_string(kBulletinMostTop) +
                       ", what fits 24 rows)")
      ->check(CLI::Range(size_t(1), kBulletinMostTop));
  bulletin
      ->add_option("--format", bulletin_format,
                   "ansi (default: code page 437 with colours) or ascii (plain text)")
      ->check(CLI::IsMember({"ansi", "ascii"}));
  bulletin->add_option("-o,--output", bulletin_args.output,
                       "the file to write (replaced whole; default or -: standard output)");

  std::string site_dir;
  bool with_questions = false;
  CLI::App* site = app.add_subcommand(
      "site", "write a static web site: the scoreboard, the question banks' sizes, the settings");
  site->add_option("DIR", site_dir,
                   "the directory to write (replaced whole; a new one, or one this command "
                   "wrote before)")
      ->required();
  site->add_flag("--with-questions", with_questions,
                 "also write questions.html, every question WITH ITS ANSWER: a proof-reading "
                 "copy for the SysOp, never to be put on the public web site");

  std::string generated;
  // Text these options produce comes back in `generated`, which is printed where the parse error
  // is caught. The variable therefore has to be declared outside the try block.
  add_generator_options(&app, "trivia-db", &generated, &kCompletedValues);

  // Done before the parse, so a mistyped command is named even when --help follows it: "chek
  // --help" ends here with status 2 instead of showing the help.
  if (int status = unknown_command(app, command_words(argc, argv)); status != 0) return status;

  // The command-line library reports parse errors by exception; this is
  // the one place they are caught.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::fputs(generated.c_str(), stdout);
    // --help and --version arrive here too, as the library reports them by exceptions whose exit
    // code is 0. Its codes for real errors are all turned into 2, the status main uses for its own
    // refusals.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  for (const std::string& m : maps) {
    // The first "=" divides the two names, and neither may be empty: "Text=question" gives Text
    // and question, while "=question" and "Text=" are refused.
    size_t eq = m.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == m.size()) {
      std::fprintf(stderr, "trivia-db: --map %s: give COLUMN=FIELD\n", m.c_str());
      return 2;
    }
    import_args.map.push_back({m.substr(0, eq), m.substr(eq + 1)});
  }
  if (!delimiter.empty()) {
    // The second spelling is a backslash and a t, two characters, as the shell passes it on. For
    // any other single character the bounds leave out control characters, the space, DEL and bytes
    // above ASCII, whether char is signed or not.
    if (delimiter == "tab" || delimiter == "\\t")
      import_args.delimiter = '\t';
    else if (delimiter.size() == 1 && delimiter[0] > ' ' && delimiter[0] < 0x7F &&
             delimiter[0] != '"')
      import_args.delimiter = delimiter[0];
    else {
      // The quote and the line break have their own meaning in a CSV file.
      std::fprintf(stderr,
                   "trivia-db: --delimiter %s: give one visible character other than the "
                   "quote, or tab\n",
                   terminal_safe(delimiter).c_str());
      return 2;
    }
  }
  if (difficulty_option->count() > 0) {
    // Words and digits end up as one level, "hard" as 1 and "easy" as 3. The answer 0 means the
    // text named none, so it can serve as the sign of an error.
    import_args.difficulty = difficulty_level(difficulty);
    if (import_args.difficulty == 0) {
      std::fprintf(stderr, "trivia-db: --difficulty %s: give 1-3 or hard, medium, easy\n",
                   difficulty.c_str());
      return 2;
    }
  }
  // Both options set the same field, so one would silently replace the other.
  if (html && !import_args.decode.empty()) {
    std::fprintf(stderr, "trivia-db: give --html or --decode, not both\n");
    return 2;
  }
  // "html" is a value that --decode itself does not accept; it gets into the field only through
  // this flag.
  if (html) import_args.decode = "html";
  // Input files are named from where the command started.
  if (!dir.empty()) {
    // Has to be opened before the chdir below, while "." is still the directory the command was
    // started in.
    int start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (start >= 0) set_input_directory(start);
  }
  // What the commands write or read as a set is named from there too.
  bulletin_args.output = from_start(bulletin_args.output);
  site_dir = from_start(site_dir);
  backup_dir = from_start(backup_dir);
  import_args.backup = from_start(import_args.backup);
  load_backup = from_start(load_backup);
  // From here on relative names mean the data directory, which is where the table commands look
  // for their files. `dir` itself is still taken from the start directory.
  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "trivia-db: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  // Only table arguments are translated. `bank` and import_args.bank keep the bank's name, because
  // the question commands take that and not a table.
  for (std::string& t : tables) t = table_named(t);
  table = table_named(table);
  Streams io{stdout, stderr};
  // Tests the commands that do the work; "questions" and "players" are not tested, since each
  // requires a command of its own. Everything is captured by reference, so the values are those
  // left by the parse and the conversions above.
  auto run_command = [&]() -> int {
    if (check->parsed()) return run_check(tables, json, io);
    if (info->parsed()) return run_info(tables, json, io);
    if (dump->parsed()) return run_dump(table, index, format_named(format), raw, io);
    if (load->parsed()) {
      if (load_format->count() > 0) in_format = format_named(in_format_value);
      return run_load(table, file, in_format, raw, load_skip_invalid, load_backup, io);
    }
    if (import->parsed()) {
      // Asked by count() as for load, so that without --format the field keeps its initial value.
      if (import_format->count() > 0) import_args.format = format_named(in_format_value);
      return run_questions_import(import_args, io);
    }
    if (export_cmd->parsed()) return run_questions_export(bank, format_named(format), raw, io);
    if (find->parsed()) return run_questions_find(bank, words, json, io);
    if (top->parsed()) return run_players_top(top_count, json, io);
    if (duplicates->parsed()) return run_questions_duplicates(bank, io);
    if (backup->parsed()) return run_backup(backup_dir, io);
    if (restore->parsed()) return run_restore(backup_dir, io);
    if (reindex->parsed()) return run_reindex(table, io);
    if (compact->parsed()) return run_compact(table, io);
    if (bulletin->parsed()) {
      bulletin_args.format =
          bulletin_format == "ascii" ? BulletinFormat::kAscii : BulletinFormat::kAnsi;
      return run_bulletin(bulletin_args, io);
    }
    if (site->parsed()) return run_site(site_dir, with_questions, io);
    // A fallback the compiler needs: the parse has already made sure that one of the commands
    // above was given.
    return 2;
  };
  // Memory that runs out in a command ends it with a message, never an
  // uncaught exception: the exit rolls a running change back.
  try {
    return run_command();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr,
                 "trivia-db: out of memory; nothing more was done (a change that was running is "
                 "rolled back)\n");
    // The same status as for a usage error; a command that finishes returns its own.
    return 2;
  }
}
