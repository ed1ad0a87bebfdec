// A paste that runs past the end of a question line: the rule that carries
// it on into the lines after it, and the add form on the headless screen
// storing what it made.
#include "app/question_paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens.h"
#include "door/question_record.h"
#include "door/schema.h"
#include "tests/app/app_dir_fixture.h"
#include "tests/support/schema_tables.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kLong =
    "Which river rises in the mountains of Burundi, flows north through eleven countries "
    "and reaches the sea in a delta after some 6650 km?";

Lines wrapped(const std::string& text) {
  std::string lines[kQuestionLineCount];
  wrap_question(text, lines);
  return Lines(lines, lines + kQuestionLineCount);
}

TEST(QuestionPaste, TheRestGoesOnIntoTheNextLinesWrappedAsAnImport) {
  const struct {
    const char* name;
    Lines before;  // line `line` with what the field took
    int line;
    std::string rest;
    Lines after;
    int last_line;
    bool all_fit;
  } cases[] = {
      {"into an empty form",
       {kLong.substr(0, 60), "", "", "", ""},
       0,
       kLong.substr(60),
       wrapped(kLong),
       2,
       true},
      {"after text typed first",
       {"Quiz: " + kLong.substr(0, 54), "", "", "", ""},
       0,
       kLong.substr(54),
       wrapped("Quiz: " + kLong),
       2,
       true},
      {"the lines below move along",
       {"keep", "", std::string(60, 'a').substr(0, 55) + " bbbb", "tail", ""},
       2,
       "b cc",
       {"keep", "", std::string(55, 'a'), "bbbbb cc tail", ""},
       3,
       true},
      {"the last line full: the rest dropped",
       {"", "", "", "", std::string(58, 'x') + " y"},
       4,
       "y zz",
       {"", "", "", "", std::string(58, 'x')},
       4,
       false},
      {"a word longer than a line",
       {"", "", "", std::string(60, 'w'), ""},
       3,
       "w more",
       {"", "", "", "", ""},
       3,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string lines[kQuestionLineCount];
    for (int i = 0; i < kQuestionLineCount; ++i) lines[i] = c.before[size_t(i)];
    QuestionPaste paste = question_paste_on(lines, c.line, c.rest);
    EXPECT_EQ(Lines(paste.lines, paste.lines + kQuestionLineCount), c.after);
    EXPECT_EQ(paste.last_line, c.last_line);
    EXPECT_EQ(paste.all_fit, c.all_fit);
  }
}

class QuestionPasteForm : public AppDirTest {
 protected:
  void SetUp() override {
    AppDirTest::SetUp();
    ASSERT_TRUE(make_table("question", schema_fields(question_schema),
                           schema_indexes(question_schema), {}));
  }
  // Pastes `text` into the first question line of the add form, then goes
  // `tabs` fields on to the answer, types it and saves.
  std::vector<std::string> add_pasted(const std::string& text, int tabs) {
    headless_push_keys({kKeyTab});
    headless_push_paste(text.c_str());
    for (int i = 0; i < tabs; ++i) headless_push_keys({kKeyTab});
    headless_push_text("nile");
    headless_push_keys({kKeyF10, kKeyEsc});
    app_question_editor("question", kQuestionAdd);
    TableContents contents = read_table("question", "Number");
    EXPECT_TRUE(contents.complete) << contents.failure;
    if (contents.records.size() != 1) return {};
    return contents.records[0];
  }
};

// Line breaks are word breaks: the five lines are those the import makes
// of the same text.
TEST_F(QuestionPasteForm, AMultiLinePasteFillsTheLinesAsTheImportWould) {
  std::string pasted = kLong;
  pasted.replace(pasted.find(" flows"), 1, "\r\n");
  pasted.replace(pasted.find(" and"), 1, "\n");
  std::vector<std::string> record = add_pasted(pasted, 3);  // on from the third line
  ASSERT_EQ(record.size(), size_t(question_schema.field_count));
  EXPECT_EQ(Lines(record.begin() + 1, record.begin() + 6), wrapped(kLong));
  EXPECT_EQ(record[6], "NILE");
  EXPECT_EQ(headless_bells(), 0);
}

TEST_F(QuestionPasteForm, WhatDoesNotFitTheLastLineIsDroppedWithTheBell) {
  std::string pasted = kLong + " " + kLong + " " + kLong;
  std::vector<std::string> record = add_pasted(pasted, 1);  // on from the fifth line
  ASSERT_EQ(record.size(), size_t(question_schema.field_count));
  Lines lines = wrapped(pasted);
  EXPECT_EQ(Lines(record.begin() + 1, record.begin() + 6), lines);
  EXPECT_EQ(record[6], "NILE");
  EXPECT_EQ(headless_bells(), 1);
}

}  // namespace
