// The initialization command: after the operator types YES, creates the
// door's tables empty (the player table, the configuration with its
// default record and the question banks: both when the command line
// allowed it, otherwise only a bank none of whose files exists yet),
// showing its progress in a window.
//
// Before the first file is touched every table the command will make is
// looked at: one that another program holds, or whose files or directory
// cannot be written, is named in its message and nothing changes at all.
// Each table is then closed as soon as it is complete, so that a failure
// to write it out is reported like a failed creation before the screen
// claims it done. A failure past the look (a full disk, a table another
// program took in the meantime) stops the command at that table: the
// tables before it are made, its own files are gone or empty, the ones
// after it are as they were.
#include <cstring>

#include "app/app_main.h"
#include "app/messages.h"
#include "app/screen_text.h"
#include "app/screens.h"
#include "db/table/table.h"
#include "door/schema.h"
#include "ui/controls/char_class.h"
#include "ui/prompt/prompt.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/sound/sound.h"
#include "ui/window/window.h"

namespace {

constexpr int kWindowAttr = 0x17;
constexpr int kWindowFlags = kWinSave | kWinStyle | kWinExplode | kWinImplode | kWinShadow;
constexpr int kTitleAttr = 0xF4;
constexpr int kWindowStyle = 3;
constexpr int kPromptAttr = 0x17;
constexpr int kPromptInputAttr = 0x47;
constexpr int kConfirmWidth = 3;
constexpr unsigned kPause = 200;  // hundredths of a second

struct WindowLine {
  int row;
  const char* text;
};

const WindowLine kWarningLines[] = {
    {3, "You are about to initialize the"},
    {5, "PROGRAM DATA FILES!!"},
    {10, "Are you sure you want to do this??"},
    {12, "Type the word YES if you wish to continue"},
    {13, "or press ENTER to return to the menu."},
};

void define_window(Window* window, const char* title) {
  win_define(window, kWindowAttr, kWindowFlags, 3, 10, 19, 73, kWindowStyle, kTitleAttr, title);
}

// Shows the warning and asks for the word. True only for YES typed in
// capitals and ended with Enter; Esc counts as NO whatever was typed.
bool confirmed() {
  scr_clear(0x07, 0, 0, 24, 79);
  Window warning;
  define_window(&warning, " WARNING!! ");
  // Without memory for the save-under buffer the window is only not
  // restored; the menu redraws the whole screen afterwards anyway.
  win_open(&warning);
  for (const WindowLine& line : kWarningLines) app_window_centred(&warning, line.row, line.text);
  int result = fld_prompt_box(kPromptAttr, "YES/NO", kPromptInputAttr, kConfirmWidth, kFldLetters,
                              confirm_text);
  win_close(&warning);
  return result >= 0 && std::strcmp(confirm_text, "YES") == 0;
}

// Creates one table of the schema with its named indexes, and adds
// `record` when given. Closes the table before returning. Shows 257 for a
// table that cannot be created, filled or closed (the table's in-use
// message instead when another program holds it open), 258 for an index,
// and returns false then.
bool build_table(const TableSchema& schema, const char* const* record) {
  Table* table = tbl_create(schema.name, 0, schema.fields);
  if (table == nullptr) {
    app_show_error(app_table_failure_message(schema.name, kMsgCreateError));
    return false;
  }
  // The indexes go in as one transaction: one round of syncs for all of
  // them, and a failure leaves none half made.
  int failure = tbl_begin(table) == kTblDone ? 0 : kMsgIndexCreateError;
  for (const IndexSchema* index = schema.indexes; failure == 0 && index->name != nullptr; ++index) {
    if (tbl_create_index(table, index->name, index->key_fields) != kTblDone)
      failure = kMsgIndexCreateError;
  }
  if (failure == 0 && tbl_commit(table) != kTblDone) failure = kMsgIndexCreateError;
  if (failure != 0) tbl_rollback(table);
  if (failure == 0 && record != nullptr && tbl_add(table, nullptr, record) != kTblDone)
    failure = kMsgCreateError;
  if (tbl_close(table) != kTblDone && failure == 0) failure = kMsgCreateError;
  if (failure != 0) {
    app_show_error(failure);
    return false;
  }
  return true;
}

// One table of an initialization: its schema, the record it starts with
// (or null), and the progress line that tells it done (or null).
struct Step {
  const TableSchema* schema;
  const char* const* record;
  int row;
  const char* done;
};

// The tables of one initialization, in the order they are made.
struct Plan {
  Step steps[4];
  int count;
  bool banks_protected;  // a question bank exists and is kept as it is
};

Plan plan_tables() {
  Plan plan{{{&userfile_schema, nullptr, 3, "User DataBase File Done!"},
             {&config_schema, config_defaults, 5, "Config File w/defaults Done!"}},
            2,
            false};
  const TableSchema* const banks[] = {&question_schema, &advanced_schema};
  for (const TableSchema* bank : banks) {
    // Without the word on the command line a bank is only ever made where
    // there is none: the protection keeps questions, not their absence.
    if (question_init_allowed != 1 && tbl_files_exist(bank->name)) {
      plan.banks_protected = true;
      continue;
    }
    plan.steps[plan.count++] = {bank, nullptr, 0, nullptr};
  }
  return plan;
}

// Whether every table of the plan can be made now; otherwise shows the
// message of the first that cannot.
bool all_can_be_made(const Plan& plan) {
  for (int i = 0; i < plan.count; ++i) {
    const char* name = plan.steps[i].schema->name;
    if (tbl_can_create(name) != kTblDone) {
      app_show_error(app_table_failure_message(name, kMsgCreateError));
      return false;
    }
  }
  return true;
}

// Creates the tables, printing each step's line; false after a failure.
bool create_files(Window* progress) {
  app_window_centred(progress, 1, "Please Wait!!!");
  Plan plan = plan_tables();
  if (!all_can_be_made(plan)) return false;
  for (int i = 0; i < plan.count; ++i) {
    const Step& step = plan.steps[i];
    if (!build_table(*step.schema, step.record)) return false;
    if (step.done != nullptr) app_window_centred(progress, step.row, step.done);
  }
  app_window_centred(progress, 7,
                     plan.banks_protected ? "Question File(s) Initialization Protected!"
                                          : "Question File(s) Done!");
  snd_delay(kPause);
  app_window_centred(progress, 9, "Computer Library DataBase File Done!");
  app_window_centred(progress, 11, "Files are EMPTY, You now need to input info!!");
  app_window_centred(progress, 13, "---[ Press ANY Key ]---");
  return true;
}

}  // namespace

void app_initialize_files() {
  if (!confirmed()) return;
  Window progress;
  define_window(&progress, " INITIALIZING ");
  win_open(&progress);
  if (create_files(&progress)) kbd_wait();
  win_close(&progress);
}
