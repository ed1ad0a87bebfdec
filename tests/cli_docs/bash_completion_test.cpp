// The generated completion script run by bash on small programs, for what
// the real program's test cannot show yet: options a command lets through
// from its parent, hidden definitions, and words the shell must not
// expand.
#include "cli_docs/bash_completion.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

// `text` as one word for /bin/sh.
std::string shell_word(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The words the script offers for `words` (the cursor on the last one),
// sorted and separated by spaces, with anything bash says on stderr.
std::string offered(const std::string& script, const std::vector<std::string>& words) {
  std::string base = "/tmp/cli_docs_completion_" + std::to_string(getpid());
  std::ofstream(base + ".bash") << script;
  std::ofstream(base + ".driver")
      << ". " << kBashCompletion << "\n. " << base << ".bash\n"
      << "COMP_WORDS=(\"$@\")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      << "COMP_LINE=\"${COMP_WORDS[*]}\"\nCOMP_POINT=${#COMP_LINE}\n_prog\n"
      << "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '\n";
  std::string command = "bash " + base + ".driver";
  for (const std::string& word : words) command += " " + shell_word(word);
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe != nullptr) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  unlink((base + ".bash").c_str());
  unlink((base + ".driver").c_str());
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(BashCompletion, OffersParentOptionsOnlyWhereTheyFallThrough) {
  ASSERT_EQ(access(kBashCompletion, R_OK), 0) << kBashCompletion << " (bash-completion package)";
  CLI::App app{"prog"};
  std::string text;
  bool flag = false;
  app.add_option("--data", text, "data")->option_text("DIR");
  app.add_flag("--secret", flag, "hidden")->group("");
  CLI::App* open = app.add_subcommand("open", "lets --data through");
  open->fallthrough();
  open->add_flag("--now", flag, "now");
  CLI::App* shut = app.add_subcommand("shut", "does not");
  shut->add_flag("--later", flag, "later");
  app.add_subcommand("sneak", "hidden")->group("");
  std::string script = bash_completion(app, "prog", {{"DIR", ValueKind::kWords, "here there"}});

  const struct {
    std::vector<std::string> words;
    const char* offered;
  } cases[] = {
      {{"prog", "-"}, "--data --help -h"},
      {{"prog", ""}, "open shut"},
      {{"prog", "open", "-"}, "--data --help --now -h"},
      {{"prog", "shut", "-"}, "--help --later -h"},
      {{"prog", "open", "--data", ""}, "here there"},
      {{"prog", "--data", "t"}, "there"},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& word : c.words) words += word + " ";
    EXPECT_EQ(offered(script, c.words), c.offered) << words;
  }
}

TEST(BashCompletion, WordsOfTheDefinitionsAreNeverExpandedByTheShell) {
  ASSERT_EQ(access(kBashCompletion, R_OK), 0) << kBashCompletion << " (bash-completion package)";
  CLI::App app{"prog"};
  std::string text;
  app.add_option("--mode", text, "mode")->check(CLI::IsMember({"$HOME", "`id`", "a\"b"}));
  std::string script = bash_completion(app, "prog", {});
  EXPECT_EQ(offered(script, {"prog", "--mode", ""}), "$HOME `id` a\"b");
}

}  // namespace
