// The SysOp configuration screen: the door's one configuration record (the
// first of index "BBS") in a form of ten fields, saved with F10.
//
// The record is read whole, whatever its length, and its values are found
// by field name in the table's header. A stored value longer than its field
// shows its first characters; when the operator leaves such a field as
// shown, saving writes the stored value back in full, so a form that showed
// a cut value never shortens it. Fields that the .DB header names beyond
// the ten the form knows are written back as stored.
#include <iterator>

#include "app/field_checks.h"
#include "app/field_help.h"
#include "app/field_table.h"
#include "app/messages.h"
#include "app/record_edit.h"
#include "app/screen_text.h"
#include "app/screens.h"
#include "db/table/table.h"
#include "ui/controls/char_class.h"
#include "ui/form/table_form.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

constexpr int kScreenAttr = 0x17;
constexpr int kTitleAttr = 0x1F;
constexpr int kLabelAttr = 0x17;
constexpr int kInputAttr = 0x5A;

constexpr int16_t kLabelCol = 15;
constexpr int16_t kInputCol = 26;

// A field of the record with its label and input area on one row, the
// not-done help and no check; its length and characters are the door's.
constexpr ScreenField field(const char* name, int16_t row, const char* label) {
  return screen_rule_field(field_rule(kConfigFieldRules, name), row, kLabelCol, label, kInputCol,
                           app_help_not_done, app_check_accept);
}

// The record's ten fields.
constexpr ScreenField kConfigFields[] = {
    field("BBS", 7, " BBS Name:"),
    field("SysOp", 8, "    SysOp:"),
    field("lomess", 10, "   LogOff:"),
    field("Time", 12, "     Time:    (Time Limit PER Question 1-10 min)"),
    field("example", 13, "Questions:    (How Many Questions 1-10)"),
    field("LocalM", 14, "  Local M:    (Local Monitor On/Off)"),
    field("LocalB", 15, "  Local B:    (Local Beeps On/Off)"),
    field("pt_hard", 17, "PT - Hard:    (Point Value for HARD Questions)"),
    field("pt_med", 18, "PT -  Med:    (Point Value for Medium Questions)"),
    field("pt_easy", 19, "PT - Easy:    (Point Value for Easy Questions)"),
};

// The edit buffers (each one byte longer than its field; they keep their
// contents between visits), form rows and edit rows of the table above.
ScreenForm<std::size(kConfigFields), screen_buffer_bytes(kConfigFields)> config_screen(
    kConfigFields);
constexpr int kConfigFieldCount = decltype(config_screen)::kCount;

// Runs the form over the record; true when the operator saved with F10.
bool edit(const RecordCopy& record) {
  edit_load(config_screen.edit, kConfigFieldCount, record.field_names, record.values);
  scr_clear(kScreenAttr, 0, 0, 24, 79);
  app_put_centred(kTitleAttr, 2, "SysOp Configuration Screen");
  app_put_centred(kTitleAttr, 4, "F1 = Help   ESC = Exit");
  app_put_centred(kTitleAttr, 5, "F10 = Save & Exit");
  return form_run_table(kLabelAttr, kInputAttr, kConfigFieldCount, config_screen.form, kKeyF10,
                        kKeyF1) == 1;
}

// The screen once the table is open along index "BBS": its first record
// in the form, written back on F10.
void run_configuration(RecordEdit* visit, void*) {
  if (tbl_first(visit->table, visit->index) != kTblDone ||
      record_read_current(visit->table, visit->index, &visit->record) != kTblDone) {
    app_show_error(kMsgNoConfigRecord);
    return;
  }
  if (!edit(visit->record)) return;
  if (edit_update(visit->table, visit->index, config_screen.edit, kConfigFieldCount,
                  &visit->record) != kTblDone) {
    app_show_error(kMsgConfigUpdateError);
    app_show_file_problem();
    return;
  }
  visit->close_failure_message = kMsgConfigUpdateError;
}

}  // namespace

void app_configuration_screen() {
  edit_clear(config_screen.edit, kConfigFieldCount);
  RecordEdit visit;
  // The table is closed without a word unless a save went through: a close
  // that fails after a save may have left the record unwritten.
  visit.close_failure_message = 0;
  record_edit_run(&visit, "config", "BBS", kMsgNoConfigRecord, run_configuration, nullptr);
}
