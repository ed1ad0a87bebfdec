// The list of a question bank and its search.
#include "app/question_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/field_help.h"
#include "app/messages.h"
#include "app/record_edit.h"
#include "app/screen_text.h"
#include "db/table/table.h"
#include "door/decimal.h"
#include "door/question_number.h"
#include "door/question_search.h"
#include "ui/controls/char_class.h"
#include "ui/controls/list.h"
#include "ui/prompt/prompt.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

constexpr uint16_t kListAttr = 0x4F;  // the player list's colours
constexpr uint16_t kTitleAttr = 0x5F;
constexpr uint16_t kBarAttr = 0x4E;
constexpr int kTextAttr = 0x0F;
constexpr int kKeysRow = 0;
constexpr int kCountRow = 23;
constexpr int kSearchWidth = 50;

// The 0 at the end closes the list. The movement keys stand here twice, plain and with 0xE0 in the
// low byte; app_question_list passes the key through ctl_cursor_key before it compares. The '/'
// key is left out and comes back as kCtlUnusedKey.
constexpr uint16_t kListKeys[] = {kKeyEsc,
                                  kKeyEnter,
                                  kKeyPadEnter,
                                  kKeyUp,
                                  kKeyDown,
                                  kKeyPgup,
                                  kKeyPgdn,
                                  kKeyHome,
                                  kKeyEnd,
                                  kKeyCtrlHome,
                                  kKeyCtrlEnd,
                                  kQuestionSearchKey,
                                  uint16_t(kKeyUp | 0xE0),
                                  uint16_t(kKeyDown | 0xE0),
                                  uint16_t(kKeyPgup | 0xE0),
                                  uint16_t(kKeyPgdn | 0xE0),
                                  uint16_t(kKeyHome | 0xE0),
                                  uint16_t(kKeyEnd | 0xE0),
                                  uint16_t(kKeyCtrlHome | 0xE0),
                                  uint16_t(kKeyCtrlEnd | 0xE0),
                                  0};

const char kNoMatchLine[] = "No question matches these words";

// The list as it stands: the numbers that match, the search that chose
// them, the highlighted entry and the page of lines shown.
struct QuestionList {
  Table* table;
  TableIndex* index;
  bool regular;
  std::vector<int32_t> numbers;  // stored numbers, ascending
  // Taken once, from the first search, so the count line can still give the bank's total after a
  // narrower search.
  size_t bank_size = 0;          // questions in the bank (the search of no words)
  int digits = 1;                // of the bank's highest number: the width of the numbers
  char typed[kSearchWidth + 1] = {};
  SearchWords words{};
  size_t at = 0;                 // entry of `numbers` highlighted
  // SIZE_MAX means that no page is loaded, which makes the next load_page read one.
  size_t page_start = SIZE_MAX;  // first entry of the page in `lines`
  char lines[kQuestionListRows][kQuestionListLineMax + 1] = {};
  // Pointers into `lines`, closed by a null pointer, so a copied QuestionList would still point
  // into the old one.
  const char* items[kQuestionListRows + 1] = {};
};

// Counts decimal digits by dividing: 250 gives 3, and 0 gives 1.
int digits_of(int32_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// Reads the lines of the page that holds entry `at`. False after showing
// the message of a failed read.
bool load_page(QuestionList* list) {
  // The division drops the remainder: with 20 rows to a page, entry 45 would lie on the page that
  // starts at 40.
  size_t start = list->at / kQuestionListRows * kQuestionListRows;
  if (start == list->page_start) return true;
  list->page_start = start;
  std::memset(list->lines, 0, sizeof list->lines);
  size_t count = list->numbers.size() - start;
  if (count > kQuestionListRows) count = kQuestionListRows;
  // With no match, `at` and `start` are 0, the read loop is skipped and the notice becomes the
  // page's one item.
  if (list->numbers.empty()) {
    std::memcpy(list->lines[0], kNoMatchLine, sizeof kNoMatchLine);
    count = 1;
  }
  int digits = list->digits;
  RecordCopy record;
  for (size_t i = 0; i < count && !list->numbers.empty(); ++i) {
    char key_text[16];
    decimal_text(list->numbers[start + i], key_text, sizeof key_text);
    const char* key[] = {key_text, nullptr};
    if (tbl_find(list->table, list->index, key) != kTblFound ||
        record_read_current(list->table, list->index, &record) != kTblDone) {
      record_release(&record);
      // The page is only partly filled here; without this reset a later call would take it for
      // loaded.
      list->page_start = SIZE_MAX;
      app_show_error(kMsgQuestionReadError);
      return false;
    }
    const char* question_lines[5] = {
        record_value(&record, "Question1"), record_value(&record, "Question2"),
        record_value(&record, "Question3"), record_value(&record, "Question4"),
        record_value(&record, "Question5")};
    // The operator sees the number without question_number_base, while `numbers` keeps the stored
    // form that the index is searched by. The line is built before the record is released because
    // it reads the record's values.
    question_list_line(list->numbers[start + i] - question_number_base, digits, question_lines,
                       list->lines[i], kQuestionListLineMax);
    record_release(&record);
  }
  for (size_t i = 0; i < count; ++i) list->items[i] = list->lines[i];
  list->items[count] = nullptr;
  return true;
}

// Runs the search of `typed` over the bank. False after showing the
// message of a failed read.
bool search(QuestionList* list) {
  search_words(list->typed, &list->words);
  if (question_search(list->table, list->words, &list->numbers) != kTblDone) {
    app_show_error(kMsgQuestionReadError);
    return false;
  }
  list->at = 0;
  // The new first page also starts at 0, so without this load_page could keep the lines of the
  // search before.
  list->page_start = SIZE_MAX;
  return true;
}

// Needs a page from load_page first, since it uses `items` and `page_start`. The count line reads
// like "3 of 120 questions match: river" after a search, or "120 questions" without one; the page
// part is added when there is more than one page.
void draw_screen(QuestionList* list, ListBox* box) {
  scr_clear(0x07, 0, 0, 24, 79);
  app_put_centred(kTextAttr, kKeysRow, "ENTER = Open   F3 or / = Search   ESC = Back");
  // Rounds up, so 41 entries at 20 to a page would make 3 pages.
  size_t page_count = (list->numbers.size() + kQuestionListRows - 1) / kQuestionListRows;
  std::string total = grouped_number(int64_t(list->bank_size));
  std::string line = total + (list->bank_size == 1 ? " question" : " questions");
  if (list->words.count != 0) {
    char words[kSearchWidth + 1] = {};
    std::snprintf(words, sizeof words, "%.30s", list->typed);
    line = grouped_number(int64_t(list->numbers.size())) + " of " + line + " match: " + words;
  }
  if (page_count > 1)
    line += ", page " + grouped_number(int64_t(list->page_start / kQuestionListRows + 1)) + " of " +
            grouped_number(int64_t(page_count));
  app_put_centred(kTextAttr, kCountRow, line.c_str());
  box->items = list->items;
  box->current = 0;
  box->first = 0;
  list_handle(kCtlOpDraw, box);
  // The control knows just the current page, so it is given the entry's place within that page.
  list_handle(kListOpGoTo, box, static_cast<int>(list->at - list->page_start));
}

// Asks for the words of a search; Esc keeps the list as it is.
bool ask_words(QuestionList* list) {
  // The prompt edits a copy, so Esc leaves the words of the present list untouched. The result is
  // false only when the new search fails.
  char typed[kSearchWidth + 1];
  std::memcpy(typed, list->typed, sizeof typed);
  cur_normal();
  int result = fld_prompt_box(0x17, "Words to search for (empty: every question)", 0x47,
                              kSearchWidth, kFldAny, typed);
  cur_hide();
  if (result < 0) return true;
  std::memcpy(list->typed, typed, sizeof typed);
  return search(list);
}

// The entry a movement key leads to from `at` among `count` entries.
size_t moved_to(uint16_t key, size_t at, size_t count) {
  // An empty list gives 0 here, because count - 1 would wrap round to a huge unsigned value.
  size_t last = count == 0 ? 0 : count - 1;
  switch (key) {
    case kKeyUp:
      return at > 0 ? at - 1 : 0;
    case kKeyDown:
      return at < last ? at + 1 : last;
    case kKeyPgup:
      // Compares before subtracting, for the same unsigned reason; an entry on the first page goes
      // to 0.
      return at > kQuestionListRows ? at - kQuestionListRows : 0;
    case kKeyPgdn:
      // A short last page stops at the last entry: with 45 entries and 20 rows, Page Down from 30
      // would give 44.
      return at + kQuestionListRows < last ? at + kQuestionListRows : last;
    case kKeyHome:
    case kKeyCtrlHome:
      return 0;
    case kKeyEnd:
    case kKeyCtrlEnd:
      return last;
    default:
      return at;
  }
}

}  // namespace

// Joins the question's lines into one, with single spaces between them, trailing blanks dropped
// and blank lines skipped. `line` needs room for `width` characters and a NUL, and a cut needs a
// width of at least 3. For example, number 7 with 2 digits, width 12 and the text "What is it"
// gives " 7  What ...".
void question_list_line(int32_t number, int digits, const char* const question_lines[5], char* line,
                        int width) {
  if (width > kQuestionListLineMax) width = kQuestionListLineMax;
  char text[kQuestionListLineMax + 4] = {};
  int length = std::snprintf(text, sizeof text, "%*ld  ", digits, static_cast<long>(number));
  if (length < 0) length = 0;
  // snprintf returns the length it wanted, which may exceed the buffer; the limit keeps the index
  // inside `text`.
  if (length > width + 1) length = width + 1;
  bool first = true;
  for (int i = 0; i < 5 && length <= width; ++i) {
    const char* q = question_lines[i] != nullptr ? question_lines[i] : "";
    int end = static_cast<int>(std::strlen(q));
    while (end > 0 && q[end - 1] == ' ') --end;
    if (end == 0) continue;
    if (!first) text[length++] = ' ';
    first = false;
    for (int c = 0; c < end && length <= width; ++c) text[length++] = q[c];
  }
  // One character past the width tells that the text was cut.
  if (length > width) {
    length = width;
    std::memcpy(text + width - 3, "...", 3);
  }
  std::memcpy(line, text, static_cast<size_t>(length));
  line[length] = '\0';
}

// Runs until a question is picked, Esc is pressed or a read fails, in which case the message has
// already been shown. *stored is set only with kPicked.
QuestionListEnd app_question_list(Table* table, TableIndex* index, bool regular, int32_t* stored) {
  QuestionList list;
  list.table = table;
  list.index = index;
  list.regular = regular;
  // `typed` is still empty, so this finds the whole bank; bank_size and digits must be taken
  // before the operator can narrow the list.
  if (!search(&list)) return QuestionListEnd::kFailed;
  list.bank_size = list.numbers.size();
  // The numbers keep one width whatever a search leaves.
  if (!list.numbers.empty()) list.digits = digits_of(list.numbers.back() - question_number_base);
  ListBox box;
  list_handle(kCtlOpInit, &box);
  box.normal_attr = kListAttr;
  box.top = 1;
  box.left = 1;
  // Leaves exactly kQuestionListRows rows between top and bottom, as `right` leaves
  // kQuestionListLineMax columns between the sides.
  box.bottom = 1 + kQuestionListRows + 1;
  box.right = 2 + kQuestionListLineMax;
  box.box_style = 0;
  box.bar_attr = kBarAttr;
  box.title =
      regular ? "[ Questions:  Number, Question ]" : "[ Advanced Questions:  Number, Question ]";
  box.title_attr = kTitleAttr;
  box.exit_keys = kListKeys;
  cur_hide();
  bool redraw = true;
  for (;;) {
    // Returns at once when the page is already loaded; after a new search it reads the first page,
    // before draw_screen uses it.
    if (!load_page(&list)) return QuestionListEnd::kFailed;
    if (redraw) draw_screen(&list, &box);
    redraw = false;
    int result = list_handle(kCtlOpRun, &box);
    // A click or the wheel moves the highlight inside the page.
    if (!list.numbers.empty()) list.at = list.page_start + box.current;
    if (result == kCtlUnusedKey && (box.last_key & 0xFF) == '/') {
      if (!ask_words(&list)) return QuestionListEnd::kFailed;
      redraw = true;
      continue;
    }
    if (result != kCtlExitKey) continue;
    uint16_t key = ctl_cursor_key(box.last_key);
    if (key == kKeyEsc) return QuestionListEnd::kLeft;
    if (key == kKeyEnter || key == kKeyPadEnter) {
      // The highlighted line is then the notice, which has no number to return.
      if (list.numbers.empty()) continue;
      *stored = list.numbers[list.at];
      return QuestionListEnd::kPicked;
    }
    if (key == kQuestionSearchKey) {
      if (!ask_words(&list)) return QuestionListEnd::kFailed;
      redraw = true;
      continue;
    }
    size_t old_page = list.page_start;
    list.at = moved_to(key, list.at, list.numbers.size());
    if (!load_page(&list)) return QuestionListEnd::kFailed;
    // A new page changes the items and the page count line, so the whole screen is drawn again; a
    // move within the page just shifts the bar.
    if (list.page_start != old_page) {
      redraw = true;
      continue;
    }
    list_handle(kListOpGoTo, &box, static_cast<int>(list.at - list.page_start));
  }
}

// With kPicked, *stored holds the number chosen in the list. With kLeft the prompt itself has
// ended, *stored is untouched and the caller works from the text in `buffer`.
QuestionListEnd app_question_number_prompt(const QuestionNumberPrompt& prompt, char* buffer,
                                           int32_t* stored) {
  static constexpr uint16_t kPromptKeys[] = {kKeyF1, kQuestionListKey, 0};
  for (;;) {
    // Drawn on every turn, because the help and the list may have covered the screen behind the
    // prompt.
    prompt.draw(prompt.context);
    uint16_t key = 0;
    if (fld_prompt_box_keys(prompt.attr, "Question Number:", 0x47, kQuestionNumberDigits,
                            kFldDigits, buffer, kPromptKeys, &key) != kPromptOwnKey)
      return QuestionListEnd::kLeft;
    if (key == kKeyF1) {
      app_help_number_prompt();
      continue;
    }
    QuestionListEnd end = app_question_list(prompt.table, prompt.index, prompt.regular, stored);
    // Esc in the list leads back to the number prompt, not out of it; a pick or a failed read ends
    // both.
    if (end != QuestionListEnd::kLeft) return end;
  }
}
