// The question viewer: shows the questions of one bank, one a screen,
// read-only; Enter on the preset "N" goes on to the next number, 0 leaves.
#include <cstring>

#include "app/messages.h"
#include "app/question_list.h"
#include "app/question_logic.h"
#include "app/record_edit.h"
#include "app/screen_text.h"
#include "app/screens.h"
#include "db/table/table.h"
#include "door/decimal.h"
#include "door/schema.h"
#include "ui/controls/char_class.h"
#include "ui/prompt/prompt.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"

namespace {

// One value of the record at (row, col) in attr; a missing value shows
// nothing.
struct ValuePlace {
  const char* field_name;
  int row;
  int col;
  int attr;
};

struct LabelPlace {
  const char* text;
  int row;
  int col;
};

const LabelPlace common_labels[] = {{"Question Number:", 4, 30},
                                    {"Question:", 6, 10},
                                    {"  Answer:", 12, 10},
                                    {"    Hint:", 14, 10}};
const ValuePlace common_values[] = {
    {"Question1", 6, 20, 0x05}, {"Question2", 7, 20, 0x05},  {"Question3", 8, 20, 0x05},
    {"Question4", 9, 20, 0x05}, {"Question5", 10, 20, 0x05}, {"Answer1", 12, 20, 0x0E},
    {"hint1", 14, 20, 0x09},    {"hint2", 15, 20, 0x09},
};

const LabelPlace regular_labels[] = {
    {"Difficulty:", 17, 8}, {"Retries:", 17, 40}, {"Keywords:", 19, 10}};
const ValuePlace regular_values[] = {
    {"difflevel", 17, 22, 0x0A}, {"retries", 17, 49, 0x0A}, {"keyw1", 19, 20, 0x06},
    {"keyw2", 19, 35, 0x06},     {"keyw3", 19, 50, 0x06},   {"keyw4", 20, 20, 0x06},
    {"keyw5", 20, 35, 0x06},     {"keyw6", 20, 50, 0x06},
};

const LabelPlace advanced_labels[] = {{"Keywords:", 17, 10}};
const ValuePlace advanced_values[] = {
    {"keyw1", 17, 20, 0x06}, {"keyw2", 17, 35, 0x06}, {"keyw3", 17, 50, 0x06},
    {"keyw4", 19, 20, 0x06}, {"keyw5", 19, 35, 0x06}, {"keyw6", 19, 50, 0x06},
};

template <size_t N>
void put_labels(const LabelPlace (&labels)[N]) {
  for (const LabelPlace& l : labels) scr_put_text(0x0F, l.row, l.col, l.text);
}

// A value is shown up to its first line break, so that a stored line feed
// cannot carry it onto the rows of other fields.
void put_value(int attr, int row, int col, const char* value) {
  if (value == nullptr) return;
  char line[81] = {};
  size_t n = 0;
  while (n < sizeof line - 1 && value[n] != '\0' && value[n] != '\n' && value[n] != '\r') {
    line[n] = value[n];
    ++n;
  }
  scr_put_text(attr, row, col, line);
}

template <size_t N>
void put_values(const RecordCopy& record, const ValuePlace (&values)[N]) {
  for (const ValuePlace& v : values)
    put_value(v.attr, v.row, v.col, record_value(&record, v.field_name));
}

void show_record(const RecordCopy& record, int32_t stored, bool regular) {
  scr_clear(0x0F, 0, 0, 24, 79);
  put_labels(common_labels);
  char number[kQuestionNumberTextSize];
  decimal_text(stored - question_number_base, number, sizeof number);
  scr_put_text(0x8C, 4, 47, number);
  put_values(record, common_values);
  if (regular) {
    put_labels(regular_labels);
    put_values(record, regular_values);
  } else {
    put_labels(advanced_labels);
    put_values(record, advanced_values);
  }
}

// The screen behind the number prompt; context points to the bank's
// `regular`.
void draw_prompt_screen(const void* context) {
  bool regular = *static_cast<const bool*>(context);
  scr_clear(regular ? 0x0F : 0x07, 0, 0, 24, 79);
  app_put_centred(0x0D, 4, "VIEW QUESTION(s)");
  app_put_centred(0x0D, 6, "Enter Question Number to View");
  app_put_centred(0x0D, 18, "To QUIT enter 0 and press ENTER");
}

// The viewer's loop once the bank is open; every way out returns.
void run_viewer(Table* table, TableIndex* index, bool regular, RecordCopy* record) {
  if (tbl_last(table, index) != kTblDone) {
    app_show_error(kMsgNoQuestions);
    return;
  }
  if (record_read_current(table, index, record) != kTblDone) {
    app_show_error(kMsgQuestionReadError);
    return;
  }
  int32_t highest = decimal_value(record_value(record, "Number"));
  record_release(record);

  char prompt[kQuestionNumberTextSize];
  char key_text[kQuestionNumberTextSize];
  decimal_text(0, prompt, sizeof prompt);
  int32_t current = 0;
  for (;;) {
    int32_t picked = 0;
    QuestionNumberPrompt ask{0x30, table, index, regular, draw_prompt_screen, &regular};
    QuestionListEnd end = app_question_number_prompt(ask, prompt, &picked);
    if (end == QuestionListEnd::kFailed) return;
    if (end == QuestionListEnd::kPicked) {
      current = picked;
    } else if (!question_viewer_step(prompt, &current)) {
      return;
    }
    decimal_text(current, key_text, sizeof key_text);
    if (current > highest) {
      app_show_error(kMsgQuestionTooLarge);
      return;
    }
    const char* key[] = {key_text, nullptr};
    if (tbl_find(table, index, key) != kTblFound) {
      app_show_error(kMsgQuestionNotFound);
      return;
    }
    if (record_read_current(table, index, record) != kTblDone) {
      app_show_error(kMsgQuestionReadError);
      return;
    }
    current = decimal_value(record_value(record, "Number"));
    show_record(*record, current, regular);
    record_release(record);
    kbd_wait();
    // Cleared whole, so no digit of the number typed before stays behind.
    std::memset(prompt, 0, sizeof prompt);
    prompt[0] = 'N';
  }
}

// The bank open along index "Number" and which bank it is.
struct ViewerVisit : RecordEdit {
  bool regular = true;
};

}  // namespace

void app_question_viewer(const char* table_name) {
  ViewerVisit visit;
  visit.regular = std::strcmp(table_name, "advanced") != 0;
  record_edit_run(
      &visit, visit.regular ? "question" : "advanced", "Number", kMsgOpenFailure,
      [](RecordEdit*, void* context) {
        auto* v = static_cast<ViewerVisit*>(context);
        run_viewer(v->table, v->index, v->regular, &v->record);
      },
      &visit);
}
