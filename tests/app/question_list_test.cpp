// The list of questions on the headless screen: its lines, its pages and
// their edges, the search and what Enter opens.
#include "app/question_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens.h"
#include "door/schema.h"
#include "tests/app/app_dir_fixture.h"
#include "tests/support/schema_tables.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

// Runs the question list inside the real viewer and editor. A test writes a bank of questions,
// queues the whole key sequence, and only then calls the screen function, which returns once the
// keys have led out of it. The checks come afterwards, on the screen shots taken at each wait for
// a key. Within the list, shot 0 is the opening screen and shot k the state after k keys, so the
// order of the queued keys decides which shot a check must look at.
constexpr uint16_t kKeyF2 = kQuestionListKey;
constexpr uint16_t kKeyF3 = kQuestionSearchKey;
constexpr int kFirstItemRow = 2;
constexpr int kSelectAttr = 0x70;

// The number is right-aligned to `digits`, followed by two blanks and the lines joined by single
// blanks; trailing blanks, empty lines and null lines add nothing. The width covers the whole
// line: at 12, "1  " leaves 9 characters, so "abcdefghi" fits and "abcdefghij" becomes six letters
// and three dots.
TEST(QuestionListLine, NumberThenTheLinesJoinedAndCut) {
  const struct {
    int32_t number;
    int digits;
    std::vector<const char*> lines;
    int width;
    std::string expected;
  } cases[] = {
      {7, 3, {"Which planet   ", "is red?", "", nullptr, ""}, 76, "  7  Which planet is red?"},
      {12345, 3, {"Text", "", "", "", ""}, 76, "12345  Text"},  // more digits than asked
      {1, 1, {"", "", "", "", ""}, 76, "1  "},
      {1, 1, {"abcdefghi", "", "", "", ""}, 12, "1  abcdefghi"},   // an exact fit
      {1, 1, {"abcdefghij", "", "", "", ""}, 12, "1  abcdef..."},  // one more: cut
      {1, 1, {"abc", "def", "", "", "ghi"}, 12, "1  abc de..."},
  };
  for (const auto& c : cases) {
    char line[kQuestionListLineMax + 1];
    question_list_line(c.number, c.digits, c.lines.data(), line, c.width);
    EXPECT_EQ(std::string(line), c.expected);
  }
}

// Values go by position in the schema's field order: the number, five question lines of which only
// the first is filled, then the answer at index 6. Question 7 is stored as 10000007; with eight
// digits throughout, text order in the index is also number order.
std::vector<std::string> question(int n, const std::string& text, const std::string& answer) {
  return {std::to_string(10000000 + n),
          text,
          "",
          "",
          "",
          "",
          answer,
          "",
          "",
          "",
          "",
          "",
          "",
          "3",
          "",
          "",
          "2"};
}

class QuestionListTest : public AppDirTest {
 protected:
  // Questions 1 to `count`; 25 is about the Red Planet, 30 about Mars and 7
  // about a liquid metal.
  void make_bank(int count) {
    std::vector<std::vector<std::string>> records;
    for (int n = 1; n <= count; ++n) {
      std::string text = "Question number " + std::to_string(n);
      if (n == 25) text = "Which planet is known as the Red Planet?";
      if (n == 30) text = "How many moons has Mars?";
      if (n == 7) text = "Which metal is liquid at room temperature?";
      // Only question 30 has the answer TWO, and no question text contains that word, so a search
      // for it can succeed only through the answer.
      records.push_back(question(n, text, n == 30 ? "TWO" : "ANSWER"));
    }
    ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                           {{"Number", {"Number"}}, {"difficulty", {"difflevel", "Number"}}},
                           records));
  }

  // Opens the viewer's list, runs `keys` in it, and leaves the viewer with
  // 0 at its prompt.
  void run_viewer(const std::vector<uint16_t>& keys, const std::string& typed = "") {
    headless_push_keys({kKeyF2});
    // The search comes before `keys`, which therefore act on the filtered list: F3 opens the
    // prompt and Enter runs the search.
    if (!typed.empty()) {
      headless_push_keys({kKeyF3});
      headless_push_text(typed.c_str());
      headless_push_keys({kKeyEnter});
    }
    for (uint16_t key : keys) headless_push_keys({key});
    // Once the list has closed, the viewer is back at its number prompt, where 0 ends it and lets
    // the call below return.
    headless_push_text("0");
    headless_push_keys({kKeyEnter});
    app_question_viewer("question");
  }

  // The shots of the list (its frame's title on row 1).
  std::vector<ScreenShot> list_screens() {
    std::vector<ScreenShot> shots;
    // The title tells list shots from those of the viewer's own screens, which are recorded in the
    // same sequence.
    for (const ScreenShot& s : key_wait_screens())
      if (s.row(1).find("Questions:  Number, Question") != std::string::npos) shots.push_back(s);
    return shots;
  }

  // The text of the list's line on `row`, without the blanks after it.
  static std::string item(const ScreenShot& s, int row) {
    std::string text = s.text(row, 2, kQuestionListLineMax);
    // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  // The highlighted line of a list shot.
  static std::string highlighted(const ScreenShot& s) {
    // Column 2 is the first cell of a line's text; its attribute alone decides. Without a
    // highlighted line the result is empty.
    for (int row = kFirstItemRow; row < kFirstItemRow + kQuestionListRows; ++row)
      if (s.attr(row, 2) == kSelectAttr) return item(s, row);
    return "";
  }

  // True when some shot showed question n's screen.
  bool viewer_showed(int n) {
    for (const ScreenShot& s : key_wait_screens())
      if (s.text(4, 30, 16) == "Question Number:" && s.text(4, 47, 8).find(std::to_string(n)) == 0)
        return true;
    return false;
  }
};

TEST_F(QuestionListTest, DownAndUpCrossTheEdgeOfAPage) {
  make_bank(45);
  std::vector<uint16_t> keys(19, kKeyDown);  // to line 20, the page's last
  keys.push_back(kKeyDown);                  // to 21, on the next page
  keys.push_back(kKeyUp);                    // back to 20
  keys.push_back(kKeyEnter);
  run_viewer(keys);
  std::vector<ScreenShot> shots = list_screens();
  // One shot for each key the list reads: 19 + 1 down, one up and Enter.
  ASSERT_EQ(shots.size(), 22u);
  EXPECT_NE(shots[0].row(23).find("45 questions, page 1 of 3"), std::string::npos);
  // Numbers are padded to two digits, the width of 45, the highest in the bank.
  EXPECT_EQ(highlighted(shots[0]), " 1  Question number 1");
  EXPECT_EQ(highlighted(shots[19]), "20  Question number 20");
  EXPECT_EQ(highlighted(shots[20]), "21  Question number 21");
  EXPECT_NE(shots[20].row(23).find("page 2 of 3"), std::string::npos);
  EXPECT_EQ(item(shots[20], kFirstItemRow + 1), "22  Question number 22");
  EXPECT_EQ(highlighted(shots[21]), "20  Question number 20");
  EXPECT_TRUE(viewer_showed(20));
}

TEST_F(QuestionListTest, PagesHomeAndEnd) {
  make_bank(45);
  // The highlight moves 20 lines a page: 1, 21, 41, then 45 because 61 is past the end. Home gives
  // 1, End 45, and PgUp 45 - 20 = 25, which Enter opens.
  run_viewer({kKeyPgdn, kKeyPgdn, kKeyPgdn, kKeyHome, kKeyEnd, kKeyPgup, kKeyEnter});
  std::vector<ScreenShot> shots = list_screens();
  ASSERT_EQ(shots.size(), 7u);
  EXPECT_EQ(highlighted(shots[1]), "21  Question number 21");
  EXPECT_EQ(highlighted(shots[2]), "41  Question number 41");
  EXPECT_EQ(highlighted(shots[3]), "45  Question number 45");  // PgDn stops at the last
  EXPECT_EQ(highlighted(shots[4]), " 1  Question number 1");
  EXPECT_EQ(highlighted(shots[5]), "45  Question number 45");
  EXPECT_EQ(highlighted(shots[6]), "25  Which planet is known as the Red Planet?");
  EXPECT_TRUE(viewer_showed(25));
}

// Case does not matter, and the beginning of a word is enough, as PLAN finds "planet". "number 4"
// matches 4 and 40 to 45, seven in all, but not 14, 24 or 34. With no match, a notice takes the
// first line's place.
TEST_F(QuestionListTest, SearchKeepsOnlyTheQuestionsWithEveryWord) {
  make_bank(45);
  const struct {
    std::string typed;
    std::string count_line;
    std::string first_line;
  } cases[] = {
      {"red planet", "1 of 45 questions match: red planet",
       "25  Which planet is known as the Red Planet?"},
      {"PLAN", "1 of 45 questions match: PLAN", "25  Which planet is known as the Red Planet?"},
      {"mars", "1 of 45 questions match: mars", "30  How many moons has Mars?"},
      {"two", "1 of 45 questions match: two", "30  How many moons has Mars?"},  // the answer
      {"number 4", "7 of 45 questions match: number 4", " 4  Question number 4"},
      {"venus", "0 of 45 questions match: venus", "No question matches these words"},
      // The numbers keep the bank's width whatever a search leaves.
      {"liquid", "1 of 45 questions match: liquid",
       " 7  Which metal is liquid at room temperature?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case runs on a fixture set up anew, with its own bank and its own shots to look at.
    SetUp();
    make_bank(45);
    // Esc closes the list without opening a question, so the last list shot is the one showing the
    // search result.
    run_viewer({kKeyEsc}, c.typed);
    std::vector<ScreenShot> shots = list_screens();
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots.back().row(23), c.count_line);
    EXPECT_EQ(item(shots.back(), kFirstItemRow), c.first_line);
    TearDown();
  }
  // The loop leaves the fixture torn down, and the framework calls TearDown once more after the
  // body; this call gives it something to tear down.
  SetUp();
}

TEST_F(QuestionListTest, AnEmptySearchBringsTheWholeBankBack) {
  make_bank(45);
  // Queued by hand, since run_viewer allows for one search only and this test needs two in the
  // same list.
  headless_push_keys({kKeyF2, kKeyF3});
  headless_push_text("mars");
  headless_push_keys({kKeyEnter, kKeyF3});
  // Blanks over the words (the prompt types over its text) and search again.
  headless_push_text("    ");
  // Four blanks have replaced the four letters of "mars", so Enter searches for no words at all
  // and Esc then leaves the list.
  headless_push_keys({kKeyEnter, kKeyEsc});
  headless_push_text("0");
  headless_push_keys({kKeyEnter});
  app_question_viewer("question");
  std::vector<ScreenShot> shots = list_screens();
  // At least the full bank, the result for "mars" and the list after the blank search.
  ASSERT_GE(shots.size(), 3u);
  EXPECT_EQ(shots.back().row(23), "45 questions, page 1 of 3");
}

TEST_F(QuestionListTest, EnterInTheModifyFormLoadsThePickedQuestion) {
  make_bank(45);
  headless_push_keys({kKeyF2, kKeyF3});
  headless_push_text("moons");
  // The first Enter runs the search, the second picks its only match, question 30, and Esc leaves
  // the form that has loaded it.
  headless_push_keys({kKeyEnter, kKeyEnter, kKeyEsc});
  app_question_editor("question", kQuestionModify);
  bool shown = false;
  for (const ScreenShot& s : key_wait_screens())
    shown |=
        s.row(1) == "MODE: Modify Questions" && s.text(6, 14, 24) == "How many moons has Mars?";
  EXPECT_TRUE(shown);
}

TEST_F(QuestionListTest, F1AtThePromptNamesTheListKey) {
  make_bank(3);
  // Space closes the help, so that the 0 typed next reaches the number prompt.
  headless_push_keys({kKeyF1, kKeySpace});
  headless_push_text("0");
  headless_push_keys({kKeyEnter});
  app_question_viewer("question");
  bool shown = false;
  for (const ScreenShot& s : key_wait_screens())
    for (int row = 0; row < 25; ++row)
      shown |= s.row(row).find("F2 = List of the questions") != std::string::npos;
  EXPECT_TRUE(shown);
}

}  // namespace
