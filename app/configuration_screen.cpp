// The SysOp configuration screen: the door's one configuration record (the
// first of index "BBS") in a form of ten fields, saved with F10.
//
// The record is read whole, whatever its length, and its values are found
// by field name in the table's header. A stored value longer than its field
// shows its first characters; when the operator leaves such a field as
// shown, saving writes the stored value back in full, so a form that showed
// a cut value never shortens it. Fields that the .DB header names beyond
// the ten the form knows are written back as stored.
#include "app/field_checks.h"
#include "app/field_help.h"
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

constexpr int kConfigFields = 10;
constexpr int kScreenAttr = 0x17;
constexpr int kTitleAttr = 0x1F;
constexpr int kLabelAttr = 0x17;
constexpr int kInputAttr = 0x5A;
constexpr int16_t kAny = FLD_ANY;
constexpr int16_t kDigits = FLD_DIGITS;
constexpr int16_t kUpperLetters = FLD_LETTERS | FLD_UPPER;

// The edit buffers, one per field of the record and one byte longer than
// the field; they keep their contents between visits.
char bbs[30];
char sysop[27];
char lomess[41];
char time_limit[3];
char example[3];
char local_monitor[4];
char local_beeps[4];
char pt_hard[4];
char pt_med[4];
char pt_easy[4];

const FieldDescriptor kForm[kConfigFields] = {
    {7, 15, " BBS Name:", 7, 26, bbs, 29, kAny, app_help_not_done, app_check_accept},
    {8, 15, "    SysOp:", 8, 26, sysop, 26, kAny, app_help_not_done, app_check_accept},
    {10, 15, "   LogOff:", 10, 26, lomess, 40, kAny, app_help_not_done, app_check_accept},
    {12, 15, "     Time:    (Time Limit PER Question 1-10 min)", 12, 26, time_limit, 2, kDigits,
     app_help_not_done, app_check_accept},
    {13, 15, "Questions:    (How Many Questions 1-10)", 13, 26, example, 2, kDigits,
     app_help_not_done, app_check_accept},
    {14, 15, "  Local M:    (Local Monitor On/Off)", 14, 26, local_monitor, 3, kUpperLetters,
     app_help_not_done, app_check_accept},
    {15, 15, "  Local B:    (Local Beeps On/Off)", 15, 26, local_beeps, 3, kUpperLetters,
     app_help_not_done, app_check_accept},
    {17, 15, "PT - Hard:    (Point Value for HARD Questions)", 17, 26, pt_hard, 3, kDigits,
     app_help_not_done, app_check_accept},
    {18, 15, "PT -  Med:    (Point Value for Medium Questions)", 18, 26, pt_med, 3, kDigits,
     app_help_not_done, app_check_accept},
    {19, 15, "PT - Easy:    (Point Value for Easy Questions)", 19, 26, pt_easy, 3, kDigits,
     app_help_not_done, app_check_accept},
};

// The buffers by the names of the fields they hold.
const EditField kFields[kConfigFields] = {
    {"BBS", bbs, 29},           {"SysOp", sysop, 26},    {"lomess", lomess, 40},
    {"Time", time_limit, 2},    {"example", example, 2}, {"LocalM", local_monitor, 3},
    {"LocalB", local_beeps, 3}, {"pt_hard", pt_hard, 3}, {"pt_med", pt_med, 3},
    {"pt_easy", pt_easy, 3},
};

// Runs the form over the record; true when the operator saved with F10.
bool edit(const RecordCopy& record) {
  edit_load(kFields, kConfigFields, record.field_names, record.values);
  scr_clear(kScreenAttr, 0, 0, 24, 79);
  app_put_centred(kTitleAttr, 2, "SysOp Configuration Screen");
  app_put_centred(kTitleAttr, 4, "F1 = Help   ESC = Exit");
  app_put_centred(kTitleAttr, 5, "F10 = Save & Exit");
  return form_run_table(kLabelAttr, kInputAttr, kConfigFields, kForm, KEY_F10, KEY_F1) == 1;
}

}  // namespace

void app_configuration_screen() {
  edit_clear(kFields, kConfigFields);
  Table* table = tbl_open("config");
  if (table == nullptr) {
    app_show_error(app_table_failure_message("config", MSG_OPEN_FAILURE));
    return;
  }
  TableIndex* index = tbl_index(table, "BBS");
  RecordCopy record;
  if (index == nullptr || tbl_first(table, index) != 1 ||
      record_read_current(table, index, &record) != 1) {
    app_show_error(MSG_NO_CONFIG_RECORD);
    tbl_close(table);
    return;
  }
  if (edit(record)) {
    bool updated = edit_update(table, index, kFields, kConfigFields, &record) == 1;
    if (!updated) app_show_error(MSG_CONFIG_UPDATE_ERROR);
    record_release(&record);
    // A close that fails after a save may have left the record unwritten.
    if (tbl_close(table) != 1 && updated) app_show_error(MSG_CONFIG_UPDATE_ERROR);
    return;
  }
  record_release(&record);
  tbl_close(table);
}
