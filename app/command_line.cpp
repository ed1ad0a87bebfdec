/*
 * Turns argv into a CommandLineResult, leaving it to the caller to print the texts and end the
 * program. CLI11 writes the values into the bound variables while it parses and reports help,
 * version and errors as exceptions, and each of these becomes a status with its text here. A
 * directory named with -d is tested last, once the whole line has been read, by making and
 * removing a file in it.
 */
#include "app/command_line.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <vector>

#include "cli_docs/generator_options.h"

namespace {

constexpr const char* kProgram = "trivia-editor";

// Folds a parser message into one line, so that a refusal stays a single line. Trailing breaks go
// first, or they would turn into blanks: "a\nb\n" gives "a b".
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

}  // namespace

std::string app_data_dir_problem(const std::string& dir) {
  struct stat info;
  if (stat(dir.c_str(), &info) != 0) {
    if (errno == ENOENT) return "does not exist";
    return strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return "is not a directory";
  // Making a file in a directory takes both write and search permission.
  if (access(dir.c_str(), W_OK | X_OK) != 0) return "cannot be written";
  // The permission bits do not tell everything (a read-only file system, a
  // directory of the kernel's, the superuser's rights): a file is made and
  // removed again to be sure.
  std::string probe = dir + "/.trivia-editor-" + std::to_string(getpid());
  // O_EXCL fails on a name that already exists, so the unlink below can only remove the file made
  // here.
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return "cannot be written";
  close(fd);
  unlink(probe.c_str());
  return "";
}

CommandLineResult app_parse_command_line(int argc, const char* const* argv) {
  CommandLineResult result;
  CommandLine& options = result.options;
  std::vector<std::string> words;

  CLI::App app{
      "The full-screen editor of the trivia door's data files: the game\n"
      "configuration, the player records and the two question banks.",
      kProgram};
  app.set_version_flag("--version", std::string(kProgram) + " " + app_version);
  CLI::Option* data = app.add_option("-d,--data,--dir", options.data_dir,
                                     "The data files are in DIR (default: the current directory)")
                          ->option_text("DIR");
  app.add_flag("--qinit", options.question_init, "Initialize empties the question banks too");
  bool no_mouse = false;
  app.add_flag("--no-mouse", no_mouse, "Leave the mouse to the terminal");
  app.add_option("qinit", words, "The word qinit first: the same as --qinit")->option_text(" ");

  add_generator_options(&app, kProgram, &result.out, nullptr);

  // CLI11 derives the help and version exceptions from Success, and Success and ExtrasError from
  // ParseError, so the handlers must stand from the narrowest type to the widest.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.out = app.help();
    result.exit_status = 0;
    return result;
  } catch (const CLI::CallForVersion&) {
    result.out = std::string(kProgram) + " " + app_version + "\n";
    result.exit_status = 0;
    return result;
  } catch (const CLI::Success&) {
    // A generator option: its text is in result.out.
    result.exit_status = 0;
    return result;
  } catch (const CLI::ExtrasError& e) {
    // Only options get here: every word is taken by `words`.
    std::string first;
    for (const std::string& extra : app.remaining()) {
      first = extra;
      break;
    }
    result.err = std::string(kProgram) + ": unknown option " +
                 (first.empty() ? one_line(e.what()) : "\"" + first + "\"") + " (see " + kProgram +
                 " --help)\n";
    result.exit_status = 2;
    return result;
  } catch (const CLI::ParseError& e) {
    result.err =
        std::string(kProgram) + ": " + one_line(e.what()) + " (see " + kProgram + " --help)\n";
    result.exit_status = 2;
    return result;
  }
  // Only ever sets the flag, so a --qinit already read stands. "qinit x" sets it, "x qinit" does
  // not.
  if (!words.empty() && words.front() == "qinit") options.question_init = true;
  options.mouse = !no_mouse;
  // The default "." goes back untested; only a directory the operator named is probed.
  if (data->count() == 0) return result;
  std::string problem = app_data_dir_problem(options.data_dir);
  if (!problem.empty()) {
    result.err = std::string(kProgram) + ": the data directory \"" + options.data_dir + "\" " +
                 problem + "\n";
    result.exit_status = 1;
  }
  return result;
}
