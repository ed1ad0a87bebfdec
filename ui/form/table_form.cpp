#include "ui/form/table_form.h"

#include <cstring>
#include <new>

#include "ui/controls/control.h"
#include "ui/controls/textfield.h"
#include "ui/form/form_controls.h"
#include "ui/msgbox/msgbox.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"

namespace {

// What the callback of a table form needs to know while the form runs;
// every entry's extra points to it.
struct TableRun {
  const FieldDescriptor* rows;
  TextField* fields;
  int count;
  uint16_t save_key;
  uint16_t help_key;
};

// True when the operator changed any field of the table form.
bool changed(const TableRun& run) {
  for (int i = 0; i < run.count; ++i)
    if (run.fields[i].modified != 0) return true;
  return false;
}

// The innermost table form being run, for the platform's interrupt check
// alone: that check is called without a context.
const TableRun* running = nullptr;

bool running_changed() {
  return running != nullptr && changed(*running);
}

}  // namespace

int form_run_table(int label_attr, int input_attr, int count, const FieldDescriptor* table,
                   uint16_t save_key, uint16_t help_key) {
  if (count < 1) return -1;
  FormEntry* form = new (std::nothrow) FormEntry[count + 1];
  TextField* fields = new (std::nothrow) TextField[count];
  if (form == nullptr || fields == nullptr) {
    delete[] form;
    delete[] fields;
    return -1;
  }

  cur_push();
  std::memset(static_cast<void*>(form), 0, sizeof(FormEntry) * (count + 1));
  FormState state;
  form_handle(kFormOpInit, form, &state);
  TableRun run = {table, fields, count, save_key, help_key};

  for (int i = 0; i < count; ++i) {
    const FieldDescriptor& row = table[i];
    TextField& field = fields[i];
    fld_handle(kCtlOpInit, &field);
    field.label_attr = static_cast<uint16_t>(label_attr);
    field.input_attr = static_cast<uint16_t>(input_attr);
    field.label_row = row.label_row;
    field.label_col = row.label_col;
    field.label = row.label;
    field.input_row = row.input_row;
    field.input_col = row.input_col;
    field.buffer = row.buffer;
    field.char_class = static_cast<uint16_t>(row.char_class);
    field.width = static_cast<uint16_t>(row.length);
    field.max_len = static_cast<uint16_t>(row.length);
    field.insert = 0;
    field.report_paste_overflow = row.paste_overflow != nullptr ? 1 : 0;
    form[i].type = kCtlTypeTextField;
    form[i].control = &field;
    form[i].extra = &run;
    form[i].callback = form_table_callback;
  }

  form_handle(kFormOpResetAndDraw, form, &state);
  const TableRun* outer_run = running;
  InterruptCheck outer_check = platform_interrupt_check();
  running = &run;
  platform_set_interrupt_check(running_changed);
  form_handle(kFormOpRun, form, &state);
  platform_set_interrupt_check(outer_check);
  running = outer_run;

  cur_pop();
  delete[] form;
  delete[] fields;
  return state.key == kKeyEsc ? -1 : 1;
}

int form_table_callback(FormState* state) {
  int r = form_default_action(state);
  const auto* run = static_cast<const TableRun*>(state->entries[state->current].extra);
  if (run == nullptr) return r;  // not an entry of a table form
  const FieldDescriptor* d = &run->rows[state->current];
  if (state->result == kCtlPasteOverflow && d->paste_overflow != nullptr) {
    // The rows the paste went on into show their new text, count as
    // changed, and the cursor follows to the end of it.
    int on = d->paste_overflow(d, state->key);
    int target = state->current + (on > 0 ? on : 0);
    if (target >= run->count) target = run->count - 1;
    for (int i = state->current; i <= target; ++i) {
      TextField* field = &run->fields[i];
      field->modified = 1;
      fld_handle(kFldOpDrawValue, field);
    }
    fld_handle(kFldOpEnd, &run->fields[target]);
    if (target == state->current) return kFormStay;
    state->current = static_cast<int16_t>(target);
    return kFormGoto;
  }
  if (d->validate != nullptr && r != kFormStay && state->key != kKeyEsc) {
    if (d->validate(d) == 0) r = kFormStay;
    return r;
  }
  if (state->result == kCtlUnusedKey && state->key == kKeyCtrlC) {
    // Ctrl-C ends the program as it does everywhere, but asks first when
    // what was typed would be lost. Should the program go on after all (a
    // test's quit handler), the form ends as on Esc.
    if (!changed(*run) || msg_ask_yes_no("Quit without saving?  (Y/N)")) {
      platform_quit();
      state->key = kKeyEsc;
      return kFormFinish;
    }
    return kFormStay;
  }
  if (state->result == kCtlUnusedKey && state->key == kKeyMouseClick) {
    // A click in another field's input area goes there as Tab would: the
    // current field's check first.
    int row = platform_mouse_row(), col = platform_mouse_col();
    for (int i = 0; i < run->count; ++i) {
      const FieldDescriptor& f = run->rows[i];
      if (i == state->current || row != f.input_row || col < f.input_col ||
          col >= f.input_col + f.length)
        continue;
      if (d->validate != nullptr && d->validate(d) == 0) return kFormStay;
      state->current = static_cast<int16_t>(i);
      return kFormGoto;
    }
    return kFormStay;
  }
  if (state->result == kCtlUnusedKey) {
    if (d->help != nullptr && state->key == run->help_key) {
      d->help(d);
      r = kFormStay;
    } else if (state->key == run->save_key) {
      if (d->validate != nullptr && d->validate(d) == 0) {
        r = kFormStay;
      } else {
        r = kFormFinish;
      }
    }
  }
  return r;
}
