#include "app/messages.h"

#include <strings.h>

#include <array>
#include <cstddef>

#include "app/support_line.h"
#include "db/table/table.h"

namespace {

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
  constexpr size_t tail = text_length(SUPPORT_LINE);
  std::array<char, head + tail + 1> text{};
  for (size_t i = 0; i < head; ++i) text[i] = add_failed_head[i];
  for (size_t i = 0; i < tail; ++i) text[head + i] = SUPPORT_LINE[i];
  return text;
}();

}  // namespace

const MessageEntry app_messages[] = {
    {MSG_CREATE_ERROR, "DataBase File CREATION Error"},
    {MSG_INDEX_CREATE_ERROR, "Index File CREATION Error"},
    {MSG_OPEN_FAILURE, "DataBase OPEN Failure"},
    {MSG_UPDATE_ERROR, "DataBase UPDATE Error"},
    {MSG_ADD_QUESTION_ERROR, add_failed_text.data()},
    {MSG_NO_CONFIG_RECORD, "Error finding CONFIG record"},
    {MSG_USERS_EMPTY, "ERROR: USER DataBase Empty"},
    {MSG_CONFIG_UPDATE_ERROR, "ERROR updating door config file"},
    {MSG_USERS_EMPTY_LIST, "ERROR: User DataBase Empty (report code:265)"},
    {MSG_USERFILE_IN_USE, "ERROR: USERFILE DataBase is in USE\nby another program"},
    {MSG_CONFIG_IN_USE, "ERROR: CONFIG DataBase is in USE\nby another program"},
    {MSG_QUESTION_IN_USE, "ERROR: QUESTION DataBase is in USE\nby another program"},
    {MSG_ADVANCED_IN_USE, "ERROR: ADVANCED DataBase is in USE\nby another program"},
    {MSG_CONFIG_OPEN_FAILURE, "ERROR: Config DataBase Open FAILURE\n(report code:301)"},
    {MSG_QUESTION_TOO_SHORT, "You have to have at LEAST a 5 character question!!"},
    {MSG_ANSWER_TOO_SHORT, "You have to have at LEAST a 1 character answer!!"},
    {MSG_RETRIES_RANGE, "ReTry Limit is 1 to 20.  Try again!"},
    {MSG_DIFFICULTY_RANGE, "Diffculty Level is 1 - 3 only!!"},
    {MSG_QUESTION_TOO_LARGE, "ERROR - Question number is LARGER\nthen any question in DataBase"},
    {MSG_QUESTION_READ_ERROR, "ERROR Retrieving Question"},
    {MSG_QUESTION_NOT_FOUND, "ERROR: Question NOT Found"},
    {MSG_QUESTION_MODIFY_ERROR, "ERROR when modifying record"},
    {MSG_QUESTION_NUMBER_LIMIT, "ERROR - Question number must be\nbelow 90,000,000"},
    {MSG_USER_NOT_FOUND, "ERROR: User Record NOT Found"},
    {MSG_NO_QUESTIONS, "ERROR: No Questions in DataBase"},
    {0, nullptr},
};

void app_register_messages() {
  msg_set_table(app_messages);
}

void app_show_error(int code) {
  msg_set_attr(APP_MESSAGE_ATTR);
  msg_show(code);
}

namespace {

struct InUseMessage {
  const char* table_name;
  int code;
};

constexpr InUseMessage in_use_messages[] = {
    {"userfile", MSG_USERFILE_IN_USE},
    {"config", MSG_CONFIG_IN_USE},
    {"question", MSG_QUESTION_IN_USE},
    {"advanced", MSG_ADVANCED_IN_USE},
};

}  // namespace

int app_table_failure_message(const char* table_name, int otherwise) {
  if (tbl_error != kTblLocked || table_name == nullptr) return otherwise;
  for (const InUseMessage& m : in_use_messages) {
    if (strcasecmp(m.table_name, table_name) == 0) return m.code;
  }
  return otherwise;
}
