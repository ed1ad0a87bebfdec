// The manual page sections written from command-line definitions: text
// made safe for roff, what is shown and what is not, and each command's
// synopsis.
#include "cli_docs/manual_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dot or quote is a control character to roff only at the start of a line, so the zero-width \&
// goes in front of a leading one, while the dot in "the .DB files" stays bare. A newline becomes a
// space, so no later word can land at a line start.
TEST(RoffText, EscapesWhatRoffWouldTakeAsMarkup) {
  const struct {
    const char* text;
    const char* roff;
  } cases[] = {
      {"plain words", "plain words"},
      {"--data DIR", "\\-\\-data DIR"},
      {"a\\b", "a\\eb"},
      {".DB files", "\\&.DB files"},
      {"'quoted'", "\\&'quoted'"},
      {"the .DB files", "the .DB files"},
      {"two\nlines", "two lines"},
  };
  for (const auto& c : cases) EXPECT_EQ(roff_text(c.text), c.roff) << c.text;
}

// A program in the shape of trivia-db: program options, a command with
// required, optional and repeated arguments and a checked option, a
// command of commands, and hidden options and commands.
struct Program {
  CLI::App app{"a program"};
  // The options keep references to these members, so a Program must stay in place while its app is
  // used. Several options can share one variable because the command line is never parsed here.
  std::string text;
  std::vector<std::string> tables;
  bool flag = false;

  Program() {
    app.add_option("-d,--data", text, "where the files are")->option_text("DIR");
    // An empty group name is how CLI11 hides an option or a command from its help.
    app.add_flag("--secret", flag, "never shown")->group("");
    CLI::App* run = app.add_subcommand("run", "run a file");
    run->add_option("FILE", text, "the file")->required();
    // Being a vector and not required, it appears in the synopsis as [TABLE ...], whereas the
    // required FILE has no brackets.
    run->add_option("TABLE", tables, "tables");
    run->add_option("--format", text, "the format")->check(CLI::IsMember({"csv", "json"}));
    // With no option_text and no set of choices, the value's name comes from the option itself:
    // --index gives INDEX.
    run->add_option("--index", text, "an index");
    CLI::App* outer = app.add_subcommand("outer", "commands within");
    outer->add_subcommand("inner", "the inner one")->add_flag("--deep", flag, "deep");
    app.add_subcommand("hidden", "not shown")->group("");
  }
};

TEST(ManualSections, ListEveryShownOptionUnderItsCommand) {
  Program program;
  std::string page = manual_sections(program.app, "prog");
  const char* expected[] = {
      ".SH OPTIONS\n",
      "\\fB\\-d\\fR, \\fB\\-\\-data\\fR \\fIDIR\\fR\nwhere the files are\n",
      ".SH COMMANDS\n.SS run\n\\fBprog run\\fR [\\fIOPTIONS\\fR] \\fIFILE\\fR [\\fITABLE\\fR "
      "...]\n",
      "\\fB\\-\\-format\\fR \\fBcsv\\fR|\\fBjson\\fR\nthe format\n",
      "\\fB\\-\\-index\\fR \\fIINDEX\\fR\n",
      ".SS outer\n\\fBprog outer\\fR [\\fIOPTIONS\\fR] \\fICOMMAND\\fR\n",
      "Its commands: \\fBouter inner\\fR.\n",
      ".SS outer inner\n",
      "\\fB\\-\\-deep\\fR\ndeep\n",
  };
  // Each search starts where the last match began, so the parts must appear in this order. A
  // missing part leaves the offset alone, and the rest are still checked.
  size_t at = 0;
  for (const char* part : expected) {
    size_t found = page.find(part, at);
    EXPECT_NE(found, std::string::npos) << "after offset " << at << ": " << part << "\n" << page;
    if (found != std::string::npos) at = found;
  }
  // The bare word is sought because the page would write the dashes as \-\-.
  EXPECT_EQ(page.find("secret"), std::string::npos) << page;
  EXPECT_EQ(page.find("hidden"), std::string::npos) << page;
}

TEST(ManualSections, AProgramWithoutCommandsHasNoCommandsSection) {
  CLI::App app{"plain"};
  bool flag = false;
  app.add_flag("--quiet", flag, "say less");
  std::string page = manual_sections(app, "plain");
  EXPECT_NE(page.find(".SH OPTIONS\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\\fB\\-\\-quiet\\fR\nsay less\n"), std::string::npos) << page;
  EXPECT_EQ(page.find(".SH COMMANDS"), std::string::npos) << page;
}

}  // namespace
