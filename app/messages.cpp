/*
 * Holds the editor's message texts by code and shows them through the toolkit's message functions.
 * The table is registered once, and its one variable text, the file problem, lives in a buffer
 * that is refilled just before that message is shown. Failures of the table layer come in by two
 * ways: its detail text is wrapped into that buffer, and its error state picks the in-use message
 * of a table.
 */
#include "app/messages.h"

#include <strings.h>

#include <array>
#include <cstddef>

#include "app/support_line.h"
#include "db/table/table.h"

namespace {

// Usable in a constant expression, which the array size of add_failed_text needs.
constexpr size_t text_length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

constexpr const char add_failed_head[] = "ERROR when adding question!!\n\nReport this problem\n";

// The add-failed message ends with the support board's line, joined here
// at compile time so that both always agree.
constexpr auto add_failed_text = [] {
  constexpr size_t head = sizeof(add_failed_head) - 1;
  constexpr size_t tail = text_length(kSupportLine);
  // The extra byte is never written by the loops; the {} leaves it zero, and it ends the string.
  std::array<char, head + tail + 1> text{};
  for (size_t i = 0; i < head; ++i) text[i] = add_failed_head[i];
  for (size_t i = 0; i < tail; ++i) text[head + i] = kSupportLine[i];
  return text;
}();

// The text of kMsgFileProblem, filled in before it is shown.
char file_problem[4 * 41 + 1] = "";

}  // namespace

// The entry of kMsgFileProblem points at the buffer itself, so a new text shows without
// registering the table again. The null entry marks the end.
const MessageEntry app_messages[] = {
    {kMsgCreateError, "DataBase File CREATION Error"},
    {kMsgIndexCreateError, "Index File CREATION Error"},
    {kMsgOpenFailure, "DataBase OPEN Failure"},
    {kMsgUpdateError, "DataBase UPDATE Error"},
    {kMsgAddQuestionError, add_failed_text.data()},
    {kMsgNoConfigRecord, "Error finding CONFIG record"},
    {kMsgUsersEmpty, "ERROR: USER DataBase Empty"},
    {kMsgConfigUpdateError, "ERROR updating door config file"},
    {kMsgUsersEmptyList, "ERROR: User DataBase Empty (report code:265)"},
    {kMsgUserfileInUse, "ERROR: USERFILE DataBase is in USE\nby another program"},
    {kMsgConfigInUse, "ERROR: CONFIG DataBase is in USE\nby another program"},
    {kMsgQuestionInUse, "ERROR: QUESTION DataBase is in USE\nby another program"},
    {kMsgAdvancedInUse, "ERROR: ADVANCED DataBase is in USE\nby another program"},
    {kMsgFileProblem, file_problem},
    {kMsgConfigOpenFailure, "ERROR: Config DataBase Open FAILURE\n(report code:301)"},
    {kMsgQuestionTooShort, "You have to have at LEAST a 5 character question!!"},
    {kMsgAnswerTooShort, "You have to have at LEAST a 1 character answer!!"},
    {kMsgRetriesRange, "ReTry Limit is 1 to 20.  Try again!"},
    {kMsgDifficultyRange, "Diffculty Level is 1 - 3 only!!"},
    {kMsgQuestionTooLarge, "ERROR - Question number is LARGER\nthen any question in DataBase"},
    {kMsgQuestionReadError, "ERROR Retrieving Question"},
    {kMsgQuestionNotFound, "ERROR: Question NOT Found"},
    {kMsgQuestionModifyError, "ERROR when modifying record"},
    {kMsgQuestionNumberLimit, "ERROR - Question number must be\nbelow 90,000,000"},
    {kMsgUserNotFound, "ERROR: User Record NOT Found"},
    {kMsgNoQuestions, "ERROR: No Questions in DataBase"},
    {0, nullptr},
};

void app_register_messages() {
  msg_set_table(app_messages);
}

void app_show_error(int code) {
  msg_set_attr(kAppMessageAttr);
  msg_show(code);
}

// Writes the heading and up to three lines of at most width characters, breaking at spaces. With
// width 10, "cannot open file x" gives "cannot", "open file" and "x". A third line that is still
// too long is cut at width and the rest dropped. out_size must be at least 1.
void app_file_problem_text(const char* detail, int width, char* out, int out_size) {
  constexpr char kHead[] = "What failed:";
  int at = 0;
  // Keeps one byte free for the NUL; characters past that are dropped.
  auto put = [&](char c) {
    if (at + 1 < out_size) out[at++] = c;
  };
  for (const char* h = kHead; *h; ++h) put(*h);
  const char* p = detail;
  for (int line = 0; line < 3 && *p; ++line) {
    while (*p == ' ') ++p;
    int length = 0;
    while (p[length] && length < width) ++length;
    // Broken at the last space that fits, unless the rest fits or no
    // space does.
    if (p[length] && line < 2) {
      // The search starts one past the last cell, so a word that ends exactly at width stays
      // whole.
      int space = length;
      while (space > 0 && p[space] != ' ') --space;
      if (space > 0) length = space;
    }
    put('\n');
    for (int i = 0; i < length; ++i) {
      unsigned char c = static_cast<unsigned char>(p[i]);
      // A line break inside the detail becomes '?' too, so it cannot add a line to the message.
      put(c >= 0x20 && c < 0x7F ? char(c) : '?');
    }
    p += length;
  }
  out[at < out_size ? at : out_size - 1] = '\0';
}

void app_show_file_problem() {
  const char* detail = tbl_error_detail();
  if (!detail || !detail[0]) return;
  // At width 40 the text takes at most 12 + 3 * 41 = 135 characters and its NUL, within the
  // buffer's 165 bytes.
  app_file_problem_text(detail, 40, file_problem, sizeof file_problem);
  app_show_error(kMsgFileProblem);
}

namespace {

struct InUseMessage {
  const char* table_name;
  int code;
};

constexpr InUseMessage in_use_messages[] = {
    {"userfile", kMsgUserfileInUse},
    {"config", kMsgConfigInUse},
    {"question", kMsgQuestionInUse},
    {"advanced", kMsgAdvancedInUse},
};

}  // namespace

// Reads tbl_error as it stands now, so call it straight after the failure, before another table
// call can change it. Names match in either case; a locked table that is not listed gets
// `otherwise`.
int app_table_failure_message(const char* table_name, int otherwise) {
  if (tbl_error != kTblLocked || table_name == nullptr) return otherwise;
  for (const InUseMessage& m : in_use_messages) {
    if (strcasecmp(m.table_name, table_name) == 0) return m.code;
  }
  return otherwise;
}
