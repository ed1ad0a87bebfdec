// Reading the editor's command line: what each option asks for, the help
// and version texts, and every refusal with its status.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

namespace {

// Takes the list by value because it puts the program's name in front as argv[0]. Size and data
// are read after the insert, which may move the elements.
CommandLineResult parse(std::vector<const char*> args) {
  args.insert(args.begin(), "trivia-editor");
  return app_parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, OptionsAndWords) {
  // A real directory, since the parser refuses one that is missing or cannot be written.
  TempDir data;
  const std::string dir = data.path();
  // Kept in a named string because the cases hold only pointers to its characters, which must stay
  // valid through the loop.
  const std::string joined = "--data=" + dir;
  const struct {
    std::vector<const char*> args;
    bool question_init;
    std::string data_dir;
    bool mouse;
  } cases[] = {
      {{}, false, ".", true},
      {{"qinit"}, true, ".", true},
      {{"--qinit"}, true, ".", true},
      {{"qinit", "x"}, true, ".", true},
      {{"x", "qinit"}, false, ".", true},  // only the first word counts
      {{"QINIT"}, false, ".", true},
      {{"-d", dir.c_str()}, false, dir, true},
      {{"--data", dir.c_str(), "qinit"}, true, dir, true},
      {{"--dir", dir.c_str()}, false, dir, true},  // the tool's old name stays an alias
      {{"qinit", "--data", dir.c_str()}, true, dir, true},
      {{joined.c_str()}, false, dir, true},
      {{"--no-mouse"}, false, ".", false},
  };
  for (const auto& c : cases) {
    CommandLineResult r = parse(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // -1 means that the command line asks for no exit; help and version give 0, and refusals give
    // 1 or 2.
    EXPECT_EQ(r.exit_status, -1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.options.question_init, c.question_init);
    EXPECT_EQ(r.options.data_dir, c.data_dir);
    EXPECT_EQ(r.options.mouse, c.mouse);
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    // The unknown option after the flag would give status 2 by itself, so this also shows that
    // help wins over a later fault.
    CommandLineResult r = parse({flag, "--bogus"});
    EXPECT_EQ(r.exit_status, 0) << flag;
    EXPECT_EQ(r.err, "");
    for (const char* item : {"-d,--data,--dir DIR", "--qinit", "--no-mouse", "--version", "qinit"})
      EXPECT_NE(r.out.find(item), std::string::npos) << item << "\n" << r.out;
  }
  CommandLineResult r = parse({"--version"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, std::string("trivia-editor ") + app_version + "\n");
  EXPECT_EQ(r.err, "");
}

// A command line that cannot be read: one line naming the fault, status 2.
TEST(CommandLine, UnknownOptionsAndMissingValues) {
  // An unknown option is named in quotes as it was typed. A missing value is reported under the
  // long name, so even -d must give a message that holds --data.
  const struct {
    std::vector<const char*> args;
    std::string names;
  } cases[] = {
      {{"-x"}, "\"-x\""}, {{"--bogus"}, "\"--bogus\""}, {{"qinit", "--mouse"}, "\"--mouse\""},
      {{"-d"}, "--data"}, {{"--data"}, "--data"},
  };
  for (const auto& c : cases) {
    CommandLineResult r = parse(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    // Must stop here when the text is empty: size() - 1 below would wrap around.
    ASSERT_FALSE(r.err.empty());
    // The first newline is also the last character, so the message is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // With position 0, rfind can match only at the very start of the text.
    EXPECT_EQ(r.err.rfind("trivia-editor: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
  }
}

TEST(CommandLine, DataDirectoriesThatCannotBeUsed) {
  TempDir data;
  const std::string file = data.path() + "/plain-file";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // Named but not made, so that the path surely does not exist inside the fresh directory.
  const std::string missing = data.path() + "/missing";
  const struct {
    std::string dir;
    std::string reason;
  } cases[] = {
      {missing, "does not exist"},
      {file, "is not a directory"},
      // Not even the superuser can make files here.
      {"/proc", "cannot be written"},
  };
  for (const auto& c : cases) {
    CommandLineResult r = parse({"-d", c.dir.c_str()});
    EXPECT_EQ(r.exit_status, 1) << c.dir;
    EXPECT_EQ(r.err, "trivia-editor: the data directory \"" + c.dir + "\" " + c.reason + "\n");
    // The check called directly must give the same reason that the command line puts into its
    // message.
    EXPECT_EQ(app_data_dir_problem(c.dir), c.reason);
  }
  EXPECT_EQ(app_data_dir_problem(data.path()), "");
  // The check leaves nothing behind in a directory it could write.
  EXPECT_EQ(remove(file.c_str()), 0);
  // rmdir succeeds only on an empty directory, so any file left by the write check makes this
  // fail. That is why the test's own file is removed first.
  EXPECT_EQ(rmdir(data.path().c_str()), 0);
  // Made again because data still stands for this path until the test ends.
  EXPECT_EQ(mkdir(data.path().c_str(), 0700), 0);
}

}  // namespace
