// The question editor: adds questions to either bank, offering the next
// free number after every save, or modifies one question chosen by number.
#include "app/question_editor.h"

#include <cstring>
#include <iterator>
#include <string>

#include "app/field_checks.h"
#include "app/field_help.h"
#include "app/field_table.h"
#include "app/messages.h"
#include "app/question_buffers.h"
#include "app/question_list.h"
#include "app/question_logic.h"
#include "app/question_paste.h"
#include "app/record_edit.h"
#include "app/screen_text.h"
#include "app/screens.h"
#include "db/table/table.h"
#include "door/decimal.h"
#include "door/schema.h"
#include "door/text/storable.h"
#include "ui/controls/char_class.h"
#include "ui/form/table_form.h"
#include "ui/prompt/prompt.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

QuestionBuffers& b = question_buffers;

// One row of a question form, label and input area on one row. The buffer
// and the length are those of the question buffer of that name
// (form_buffer), the character class that of the door's rule for the field
// (form_char_class).
struct QuestionRow {
  const char* buffer_name;  // "number", or a field name of question_text_fields
  int16_t row;
  int16_t label_col;
  const char* label;
  int16_t input_col;
  FieldHelp help;
  FieldValidate validate;
};

// The rows both banks' forms start with: the number, the question lines,
// the answer and the hints.
constexpr QuestionRow kCommonRows[] = {
    {"number", 4, 10, "Question Number :           F1 = Help   F10 = Save", 27, app_help_not_done,
     app_check_accept},
    {"Question1", 6, 5, "Question:", 14, app_help_question, app_check_question},
    {"Question2", 7, 5, "        :", 14, app_help_question, app_check_accept},
    {"Question3", 8, 5, "        :", 14, app_help_question, app_check_accept},
    {"Question4", 9, 5, "        :", 14, app_help_question, app_check_accept},
    {"Question5", 10, 5, "        :", 14, app_help_not_done, app_check_accept},
    {"Answer1", 12, 7, "Answer:", 14, app_help_answer, app_check_answer},
    {"hint1", 14, 9, "Hint:", 14, app_help_not_done, app_check_accept},
    {"hint2", 15, 9, "    :", 14, app_help_not_done, app_check_accept},
};

// The six key words, three to a row from row `first_row`.
struct KeywordRows {
  QuestionRow rows[6];
};
constexpr KeywordRows keyword_rows(int16_t first_row) {
  const int16_t second_row = static_cast<int16_t>(first_row + 1);
  return {{
      {"keyw1", first_row, 5, "Key Words - 1:", 19, app_help_not_done, app_check_accept},
      {"keyw2", first_row, 32, "2:", 34, app_help_not_done, app_check_accept},
      {"keyw3", first_row, 47, "3:", 49, app_help_not_done, app_check_accept},
      {"keyw4", second_row, 5, "            4:", 19, app_help_not_done, app_check_accept},
      {"keyw5", second_row, 32, "5:", 34, app_help_not_done, app_check_accept},
      {"keyw6", second_row, 47, "6:", 49, app_help_not_done, app_check_accept},
  }};
}

// The regular bank's own rows, between the common rows and its key words
// on rows 21 and 22: the retry limit and the difficulty.
constexpr QuestionRow kRegularHead[] = {
    {"retries", 17, 5, "ReTry Limit:    (# of times a user has to answer 1-20)", 18,
     app_help_retries, app_check_retries},
    {"difflevel", 19, 5, "Difficulty :    (1=HARD, 2=Medium, 3=Easy)", 18, app_help_difficulty,
     app_check_difficulty},
};
constexpr KeywordRows kRegularKeywords = keyword_rows(21);
// The advanced bank has no retry limit or difficulty; its key words stand
// on rows 18 and 19.
constexpr KeywordRows kAdvancedKeywords = keyword_rows(18);

constexpr int kCommonRowCount = static_cast<int>(std::size(kCommonRows));
constexpr int kKeywordRowCount = static_cast<int>(std::size(kRegularKeywords.rows));
constexpr int kMostFormRows =
    kCommonRowCount + static_cast<int>(std::size(kRegularHead)) + kKeywordRowCount;

// The buffer of a question form row and its length.
EditField form_buffer(const char* name) {
  if (std::strcmp(name, "number") == 0) return {name, b.number, kQuestionNumberDigits};
  int count = 0;
  const EditField* fields = question_text_fields(true, &count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(fields[i].field_name, name) == 0) return fields[i];
  return {name, nullptr, 0};  // not reached: every row names a buffer
}

// The text field's character class for what the door's rule makes of a
// typed character; the number takes digits.
int16_t form_char_class(const char* name) {
  for (const QuestionFieldRule& rule : kQuestionFieldRules) {
    if (std::strcmp(rule.name, name) != 0) continue;
    switch (rule.chars) {
      case QuestionChars::kUpper:
        return kFldAny | kFldUpper;
      case QuestionChars::kDigits:
        return kFldDigits;
      case QuestionChars::kAsTyped:
        return kFldAny;
    }
  }
  return kFldDigits;
}

// A pasted key's character as a question line takes it, or 0.
char pasted_char(uint16_t key) {
  int ch = fld_filter_char(key, kFldAny);
  return ch != 0 && cp437_storable(static_cast<uint8_t>(ch)) ? static_cast<char>(ch) : 0;
}

// How long the rest of a paste may take to come, key after key.
constexpr int kPasteGapMs = 50;

// The question lines' buffers, in order.
char* const kQuestionLines[kQuestionLineCount] = {b.Question1, b.Question2, b.Question3,
                                                  b.Question4, b.Question5};

// A paste that ran past the end of a question line: the rest of it is
// read and goes on into the lines after it, wrapped as an imported
// question; what does not fit the last line is dropped with the bell.
int continue_question_paste(const FieldDescriptor* row, uint16_t key) {
  int line = 0;
  while (line < kQuestionLineCount && kQuestionLines[line] != row->buffer) ++line;
  if (line == kQuestionLineCount) return 0;
  std::string rest;
  if (char ch = pasted_char(key)) rest += ch;
  while (kbd_pasted_key_waiting(kPasteGapMs)) {
    if (char ch = pasted_char(kbd_get())) rest += ch;
  }
  std::string lines[kQuestionLineCount];
  for (int i = 0; i < kQuestionLineCount; ++i) lines[i] = kQuestionLines[i];
  QuestionPaste paste = question_paste_on(lines, line, rest);
  for (int i = line; i < kQuestionLineCount; ++i)
    edit_set_text(kQuestionLines[i], kQuestionLineLength + 1, kQuestionLineLength,
                  paste.lines[i].c_str());
  if (!paste.all_fit) platform_bell();
  return paste.last_line - line;
}

FieldDescriptor form_row(const QuestionRow& r, FieldChecks* checks) {
  EditField buffer = form_buffer(r.buffer_name);
  ScreenField field = {r.buffer_name,
                       r.row,
                       r.label_col,
                       r.label,
                       r.input_col,
                       static_cast<int16_t>(buffer.length),
                       form_char_class(r.buffer_name),
                       r.help,
                       r.validate};
  FieldDescriptor row = screen_form_row(field, buffer.buffer, checks);
  if (std::strncmp(r.buffer_name, "Question", 8) == 0) row.paste_overflow = continue_question_paste;
  return row;
}

}  // namespace

void app_clear_question_fields() {
  int count = 0;
  const EditField* fields = question_text_fields(true, &count);
  for (int i = 0; i < count; ++i) {
    std::string cleared = typed_into(kQuestionFieldRules[i], "");
    edit_set_text(fields[i].buffer, fields[i].length + 1, fields[i].length, cleared.c_str());
  }
}

namespace {

// What tells the two banks apart.
struct QuestionBank {
  const char* table_name;
  const QuestionRow* head;  // the rows between the common rows and the key words
  int head_count;
  const KeywordRows* keywords;
  const char* quit_line;
  const char* viewer_hint;
  bool has_retries;  // retry limit and difficulty
};

const QuestionBank regular_bank = {"question",
                                   kRegularHead,
                                   static_cast<int>(std::size(kRegularHead)),
                                   &kRegularKeywords,
                                   "To QUIT.  No Save - Press ESC",
                                   "To VIEW questions please utilize the V)iew Questions Command",
                                   true};
const QuestionBank advanced_bank = {"advanced",
                                    nullptr,
                                    0,
                                    &kAdvancedKeywords,
                                    "To QUIT.   No Save - Press ESC",
                                    "To VIEW questions please utilize the View Questions Command",
                                    false};

// The bank's form: the common rows, its own rows and its key words, every
// row with `checks` as its context. Returns the number of rows.
int build_form(const QuestionBank& bank, FieldChecks* checks, FieldDescriptor* form) {
  int n = 0;
  for (const QuestionRow& r : kCommonRows) form[n++] = form_row(r, checks);
  for (int i = 0; i < bank.head_count; ++i) form[n++] = form_row(bank.head[i], checks);
  for (const QuestionRow& r : bank.keywords->rows) form[n++] = form_row(r, checks);
  return n;
}

// The stored form of the number while a record is saved or read.
char stored_number[kQuestionNumberTextSize];
// The modify prompt's answer, then the search key built from it.
char prompt_text[kQuestionNumberTextSize];
char search_key[kQuestionNumberTextSize];

// Everything one visit of the editor holds open.
// The bank open along index "Number"; its record is the one being
// modified.
struct EditorVisit : RecordEdit {
  const QuestionBank* bank;
  QuestionMode mode;
  int32_t highest = 0;
  int32_t current = 0;  // V: stored form of the number in the form
  FieldChecks checks;   // the form's checks' verdict, clear when the editor starts
  FieldDescriptor form[kMostFormRows];
  int form_rows = 0;
};

// Reads index "Number" for question_next_free; the record read stays in
// visit->record until the next read.
int read_number(void* context, QuestionNumberStep step, const char** text) {
  auto* visit = static_cast<EditorVisit*>(context);
  int moved = question_number_move(visit->table, visit->index, step);
  if (moved != 1) return moved;
  if (record_read_current(visit->table, visit->index, &visit->record) != kTblDone) return -1;
  *text = record_value(&visit->record, "Number");
  return 1;
}

// The stored form after the bank's last number (question_next_free), or
// -1 after showing the message of a failed read.
int32_t find_next_number(EditorVisit* visit) {
  int32_t next = 0;
  bool found = question_next_free(read_number, visit, &next);
  record_release(&visit->record);
  if (!found) {
    app_show_error(kMsgQuestionReadError);
    return -1;
  }
  return next;
}

// The screen behind the modify form's number prompt; context is the bank.
void draw_modify_prompt(const void* context) {
  const auto* bank = static_cast<const QuestionBank*>(context);
  scr_clear(0x1F, 0, 0, 24, 79);
  app_put_centred(0x1F, 5, "Which Question do you wish to modify ??");
  app_put_centred(0x1F, 18, bank->viewer_hint);
}

// Modify mode: asks for the number and loads that record into the
// buffers. False after showing why not.
bool choose_record(EditorVisit* visit) {
  int32_t wanted = 0;
  QuestionNumberPrompt ask{
      0xB0, visit->table, visit->index, visit->bank->has_retries, draw_modify_prompt, visit->bank};
  QuestionListEnd end = app_question_number_prompt(ask, prompt_text, &wanted);
  if (end == QuestionListEnd::kFailed) return false;
  if (end != QuestionListEnd::kPicked) wanted = decimal_value(prompt_text) + question_number_base;
  decimal_text(wanted, search_key, sizeof search_key);
  if (wanted > visit->highest) {
    app_show_error(kMsgQuestionTooLarge);
    return false;
  }
  const char* key[] = {search_key, nullptr};
  if (tbl_find(visit->table, visit->index, key) != kTblFound) {
    app_show_error(kMsgQuestionNotFound);
    return false;
  }
  if (record_read_current(visit->table, visit->index, &visit->record) != kTblDone) {
    app_show_error(kMsgQuestionReadError);
    return false;
  }
  const RecordCopy& r = visit->record;
  visit->current = decimal_value(record_value(&r, "Number"));
  question_show_number(visit->current, b.number, sizeof b.number);
  int count = 0;
  const EditField* fields = question_text_fields(visit->bank->has_retries, &count);
  edit_load(fields, count, r.field_names, r.values);
  return true;
}

// Stores the form under the stored number `stored`. False after showing
// the message of a failure.
bool save_record(EditorVisit* visit, int32_t stored) {
  decimal_text(stored, stored_number, sizeof stored_number);
  EditField fields[kQuestionTextFields + 1];
  fields[0] = {"Number", stored_number, kQuestionNumberTextSize - 1};
  int text_count = 0;
  const EditField* text_fields = question_text_fields(visit->bank->has_retries, &text_count);
  int count = 1 + text_count;
  for (int i = 1; i < count; ++i) fields[i] = text_fields[i - 1];

  bool adding = visit->mode == kQuestionAdd;
  int result = adding ? edit_add(visit->table, fields, count)
                      : edit_update(visit->table, visit->index, fields, count, &visit->record);
  if (result != kTblDone) {
    app_show_error(adding ? kMsgAddQuestionError : kMsgQuestionModifyError);
    app_show_file_problem();
    return false;
  }
  return true;
}

// True when the number field holds a number whose stored form would have
// nine digits. The save is refused with a message that says so, and the
// form comes back as typed with the cursor on the number.
bool number_past_limit() {
  return question_number_fault(decimal_value(b.number)) == QuestionNumberFault::kPastLimit;
}

// The editor loop, from the first offered number to the way out.
void run_editor(EditorVisit* visit) {
  visit->current = find_next_number(visit);
  if (visit->current < 0) return;
  visit->highest = visit->current - 1;
  edit_set_text(prompt_text, sizeof prompt_text, kQuestionNumberDigits, "1");
  bool keep_form = false;  // the form as typed comes back after a refused number
  for (;;) {
    if (!keep_form) {
      question_show_number(visit->current, b.number, sizeof b.number);
      if (visit->mode == kQuestionModify && !choose_record(visit)) return;
    }
    keep_form = false;
    scr_clear(0x1F, 0, 0, 24, 79);
    app_put_centred(
        0x1F, 1, visit->mode == kQuestionModify ? "MODE: Modify Questions" : "MODE: Add Questions");
    app_put_centred(0x1F, 2, visit->bank->quit_line);
    if (form_run_table(0x17, 0x5A, visit->form_rows, visit->form, kKeyF10, kKeyF1) == -1) return;
    if (number_past_limit()) {
      // The form's first field is the number, and a form starts there.
      app_show_error(kMsgQuestionNumberLimit);
      keep_form = true;
      continue;
    }
    QuestionSaveTest test =
        question_save_test(b.number, b.Question1, b.Answer1, visit->checks.entry_rejected != 0);
    if (test.texts_missing) visit->checks.entry_rejected = 1;
    visit->current = test.stored;
    if (test.decision == kQuestionSaveWrite) {
      bool saved = save_record(visit, test.stored);
      if (visit->mode == kQuestionAdd) {
        // A failed add ends the loop after this turn. It stored nothing,
        // so the next visit offers its number again.
        if (!saved) visit->mode = kQuestionModify;
        visit->current = test.stored + 1;
      }
    }
    // Every save, failed or not, clears the form: the shared buffers would
    // otherwise carry a refused record's text into the next form, where an
    // F10 would store it under another number.
    app_clear_question_fields();
    if (visit->mode != kQuestionAdd || visit->current == 0) return;
  }
}

}  // namespace

void app_question_editor(const char* table_name, QuestionMode mode) {
  EditorVisit visit;
  visit.bank = std::strcmp(table_name, "advanced") == 0 ? &advanced_bank : &regular_bank;
  visit.mode = mode;
  visit.form_rows = build_form(*visit.bank, &visit.checks, visit.form);
  record_edit_run(
      &visit, visit.bank->table_name, "Number", kMsgOpenFailure,
      [](RecordEdit*, void* context) { run_editor(static_cast<EditorVisit*>(context)); }, &visit);
}
