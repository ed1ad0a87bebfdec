// Pasting into the question form in a real terminal (tmux's bracketed
// paste-buffer -p) and typing the typographic characters of today's
// systems; afterwards the stored records are read back through the table
// layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/question_record.h"
#include "tests/e2e/question_session.h"

namespace {

using Record = std::vector<std::string>;

class PasteTerminal : public EditorSession {
 protected:
  void SetUp() override {
    make(question_schema);
    make(advanced_schema);
    start();
    open_question_add();
  }

  void paste(const std::string& text) {
    ASSERT_EQ(tmux.tmux({"set-buffer", "--", text}), 0);
    ASSERT_EQ(tmux.tmux({"paste-buffer", "-p", "-t", "main"}), 0);
  }
};

// A paste longer than its field, with a line break, does not run on into
// the retry limit and difficulty below it.
TEST_F(PasteTerminal, ALongPasteStaysInItsField) {
  tmux.send_keys({"Tab"});
  tmux.send_text("Which river is the longest?");
  tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  tmux.send_text("nile");
  tmux.send_keys({"Tab", "Tab", "Tab"});  // hint 1, hint 2, retry limit
  tmux.send_text("5");
  tmux.send_keys({"Tab"});
  tmux.send_text("2");  // fills the difficulty: on to the first key word
  wait_field(19, 18, 1, "2");
  tmux.send_keys({"BTab", "BTab", "BTab"});  // back to hint 2
  wait_cursor(15, 14);
  const std::string line = "It flows north through eleven countries to the sea, 6650 km lo";
  ASSERT_EQ(line.size(), 62u);
  paste(line + "ng\n17\t3");
  wait_field(15, 14, 60, line.substr(0, 60));
  wait_field(17, 18, 2, "5");
  wait_field(19, 18, 1, "2");
  wait_cursor(15, 73);  // on the last position, not in the next field
  tmux.send_keys({"F10"});
  wait_field(6, 14, 60, "");
  tmux.send_keys({"Escape"});
  quit();

  std::vector<Record> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0], "10000001");
  EXPECT_EQ(stored[0][1], "Which river is the longest?");
  EXPECT_EQ(stored[0][6], "NILE");
  EXPECT_EQ(stored[0][13], "5");
  EXPECT_EQ(stored[0][14], "");  // the first form of the program: nothing in hint 1
  EXPECT_EQ(stored[0][15], line.substr(0, 60));
  EXPECT_EQ(stored[0][16], "2");
}

// Characters the PC set lacks, pasted and typed, are stored as their plain
// equivalents in code page 437; the class rules of the answer field apply
// to pasted text too.
TEST_F(PasteTerminal, TypographicCharactersAreStoredPlain) {
  const struct {
    std::string text;
    bool pasted;
    std::string stored;
  } cases[] = {
      {"It\u2019s \u2013 \u201Cquoted\u201D", true, "It's - \"quoted\""},
      {"It\u2019s \u2013 \u201Cquoted\u201D", false, "It's - \"quoted\""},
      {"\u2018One\u2019\u2014and\u00A0two\u2026", true, "'One'-and two..."},
      {"Caf\u00E9 S\u00E3o \u2122", false, "Caf\x82 Sao TM"},
  };
  for (const auto& c : cases) {
    tmux.send_keys({"Tab"});
    if (c.pasted)
      paste(c.text);
    else
      tmux.send_text(c.text);
    wait_field(6, 14, static_cast<int>(c.stored.size()), c.stored);
    tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
    paste("answer \u201Cx\u201D");
    wait_field(12, 14, 12, "ANSWER \"X\"");
    tmux.send_keys({"F10"});
    wait_field(6, 14, 60, "");
  }
  tmux.send_keys({"Escape"});
  quit();

  std::vector<Record> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), std::size(cases));
  for (size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i][1], cases[i].stored) << i;
    EXPECT_EQ(stored[i][6], "ANSWER \"X\"") << i;
  }
}

// Each character typed or pasted is stored as its due: letters with marks
// the code page lacks as the bare letter, a letter in decomposed form as
// the code page's letter or the bare one, and a character that would be a
// control byte (a bullet, an arrow, the section sign, Ctrl with a letter)
// not at all, with the bell. The bells are counted in what the editor
// sends the terminal.
TEST_F(PasteTerminal, EachCharacterIsStoredAsItsDueOrRingsTheBell) {
  const std::string log = dir.path() + "/pane.log";
  ASSERT_EQ(tmux.tmux({"pipe-pane", "-o", "-t", "main", "cat >> " + shell_quote(log)}), 0);
  auto bells = [&] {
    std::ifstream in(log, std::ios::binary);
    std::string sent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::count(sent.begin(), sent.end(), '\a');
  };
  const struct {
    const char* name;
    std::vector<std::string> input;  // text, or tmux key names when keys
    bool pasted;
    bool keys;
    std::string stored;
    long bells;
  } cases[] = {
      {"marks typed",
       {"\u0141\u00F3d\u017A \u0130zmir \u0111\u0127"},
       false,
       false,
       "L\xA2"
       "dz Izmir dh",
       0},
      {"marks pasted",
       {"Dvo\u0159\u00E1k \u0218tef\u0103n \u01FDon"},
       true,
       false,
       "Dvor\xA0k Stefan \x91on",
       0},
      {"decomposed pasted", {"Cafe\u0301 Sibe\u030Cnik"}, true, false, "Caf\x82 Sibenik", 0},
      {"decomposed typed", {"Noe\u0308l S\u030Cola"}, false, false, "No\x89l Sola", 0},
      {"control glyphs pasted", {"\u2022 one \u2192 two \u266A"}, true, false, " one  two ", 3},
      {"section signs typed", {"\u00A7 12 \u00B6 3 \u2302"}, false, false, " 12  3 ", 3},
      {"control keys typed",
       {"ab", "C-u", "cd", "C-w", "ef", "C-z", "g"},
       false,
       true,
       "abcdefg",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmux.send_keys({"Tab"});
    wait_cursor(6, 14);
    long before = bells();
    if (c.keys) {
      tmux.send_keys(c.input);
    } else if (c.pasted) {
      paste(c.input[0]);
    } else {
      tmux.send_text(c.input[0]);
    }
    wait_field(6, 14, 60, c.stored);
    usleep(200 * 1000);  // the pane's log catches up
    EXPECT_EQ(bells() - before, c.bells);
    tmux.send_keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
    tmux.send_text("x");
    wait_field(12, 14, 1, "X");
    tmux.send_keys({"F10"});
    wait_field(6, 14, 60, "");
  }
  tmux.send_keys({"Escape"});
  quit();

  std::vector<Record> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), std::size(cases));
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i][1], cases[i].stored) << i;
}

// A paste of several lines into the question: its line breaks are word
// breaks and it goes on from line to line, wrapped as trivia-db wraps an
// imported question; what the fifth line cannot hold rings the bell.
TEST_F(PasteTerminal, AMultiLinePasteFillsTheQuestionLinesAsTheImportWould) {
  const std::string log = dir.path() + "/pane.log";
  ASSERT_EQ(tmux.tmux({"pipe-pane", "-o", "-t", "main", "cat >> " + shell_quote(log)}), 0);
  auto bells = [&] {
    std::ifstream in(log, std::ios::binary);
    std::string sent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::count(sent.begin(), sent.end(), '\a');
  };
  const std::string text =
      "Which river rises in the mountains of Burundi,\nflows north through eleven countries\n"
      "and reaches the sea in a delta\tafter some 6650 km?";
  const std::string too_long = text + "\n" + text + "\n" + text;
  std::vector<std::vector<std::string>> expected;
  for (const std::string* t : {&text, &too_long}) {
    std::string spaced = *t;
    for (char& c : spaced)
      if (c == '\n' || c == '\t') c = ' ';
    std::string lines[kQuestionLineCount];
    wrap_question(spaced, lines);
    expected.emplace_back(lines, lines + kQuestionLineCount);
  }
  ASSERT_FALSE(expected[0][2].empty());  // the text reaches the third line
  ASSERT_FALSE(expected[1][4].empty());

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "five lines hold it" : "too long for five lines");
    tmux.send_keys({"Tab"});
    wait_cursor(6, 14);
    long before = bells();
    paste(i == 0 ? text : too_long);
    int last = 4;  // the line the paste ended on, cursor at its end
    while (expected[size_t(i)][size_t(last)].empty()) --last;
    wait_field(6 + last, 14, 60, expected[size_t(i)][size_t(last)]);
    wait_cursor(6 + last, 14 + int(expected[size_t(i)][size_t(last)].size()));
    usleep(200 * 1000);
    EXPECT_EQ(bells() - before, i == 0 ? 0 : 1);
    for (int row = last + 1; row < 6; ++row) tmux.send_keys({"Tab"});  // on to the answer
    tmux.send_text("nile");
    wait_field(12, 14, 4, "NILE");
    tmux.send_keys({"F10"});
    wait_field(6, 14, 60, "");
  }
  tmux.send_keys({"Escape"});
  quit();

  std::vector<Record> stored = records("question", "Number");
  ASSERT_EQ(stored.size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(Record(stored[i].begin() + 1, stored[i].begin() + 6), expected[i]) << i;
}

// A paste whose end marker never comes: Tab typed after a short quiet
// moves on, and Ctrl-C gets through at once, within the paste.
TEST_F(PasteTerminal, APasteWithoutItsEndLetsTabAndCtrlCThrough) {
  tmux.send_keys({"Tab"});
  wait_cursor(6, 14);
  tmux.send_text("\x1b[200~Which river");
  wait_field(6, 14, 60, "Which river");
  usleep(400 * 1000);
  tmux.send_keys({"Tab"});
  std::string seen;
  bool moved = false;
  for (int tries = 0; tries < 20 && !moved; ++tries) {
    usleep(50 * 1000);
    tmux.tmux({"display-message", "-p", "-t", "main", "#{cursor_y} #{cursor_x}"}, &seen);
    moved = seen == "7 14\n";
  }
  EXPECT_TRUE(moved) << "Tab did not move on within a second: cursor at " << seen;

  tmux.send_text("\x1b[200~is it");
  tmux.send_keys({"C-c"});
  ASSERT_TRUE(tmux.wait_for_text("Quit without saving?  (Y/N)", 1000)) << tmux.capture().dump();
  tmux.send_keys({"y"});
  int status = -1;
  ASSERT_TRUE(tmux.wait_exit(&status)) << tmux.capture().dump();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(records("question", "Number").empty());
}

}  // namespace
