#include "ui/form/form.h"

#include <cstring>

#include "ui/controls/control.h"
#include "ui/form/form_controls.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"

namespace {

void control_op(const FormEntry& entry, int op) {
  const FormControlType* t = form_control_type(entry.type);
  if (t != nullptr) t->handle(op, entry.control);
}

// Stands in for a control that has nothing to run (a type the toolkit
// does not know, a menu or list without items): waits for one key and
// reports it unused, so the user can still move on and the form never
// runs the control again without waiting.
void run_nothing(FormState* state) {
  state->key = kbd_get();
  state->result = kCtlUnusedKey;
}

// Runs the current control and records its result and last key.
void run_current(FormState* state) {
  FormEntry& entry = state->entries[state->current];
  const FormControlType* t = form_control_type(entry.type);
  if (t == nullptr) {
    run_nothing(state);
    return;
  }
  int result = t->handle(kCtlOpRun, entry.control);
  if (result == kCtlNoItems) {
    run_nothing(state);
    return;
  }
  state->result = static_cast<int16_t>(result);
  state->key = t->last_key(entry.control);
  if (entry.type == kCtlTypeTextField) {
    int insert = form_field_insert(entry.control);
    for (int i = 0; i < state->count; ++i) {
      FormEntry& other = state->entries[i];
      if (other.type == kCtlTypeTextField) form_field_set_insert(other.control, insert);
    }
  }
}

// Asks the current entry's callback for an action and moves by it.
int step(FormState* state) {
  FormCallback callback = state->entries[state->current].callback;
  if (callback == nullptr) callback = form_default_action;
  int action = callback(state);
  int next = state->current;
  if (action == kFormNext) ++next;
  if (action == kFormPrevious) --next;
  if (next > state->count - 1) next = 0;
  if (next < 0) next = state->count - 1;
  state->current = static_cast<int16_t>(next);
  return action;
}

void draw(Form form, FormState* state) {
  int count = 0;
  for (FormEntry* e = form; e->control != nullptr; ++e) {
    control_op(*e, kCtlOpDraw);
    if (e->callback == nullptr) e->callback = form_default_action;
    ++count;
  }
  state->count = static_cast<int16_t>(count);
  state->result = 0;
}

void run(FormState* state) {
  if (state->entries == nullptr || state->count <= 0) return;
  if (state->current < 0 || state->current >= state->count) state->current = 0;
  cur_push();
  cur_normal();
  state->result = kFormStarting;
  if (step(state) != kFormFinish) {
    for (;;) {
      state->result = kFormBeforeRun;
      if (step(state) == kFormFinish) break;
      run_current(state);
      if (step(state) == kFormFinish) break;
    }
  }
  cur_pop();
}

}  // namespace

int form_handle(int op, Form form, FormState* state, int /*a*/, int /*b*/) {
  switch (op) {
    case kFormOpInit:
    case kFormOpInitToo:
      std::memset(state, 0, sizeof *state);
      state->entries = form;
      break;
    case kFormOpResetAndDraw:
      for (FormEntry* e = form; e->control != nullptr; ++e) control_op(*e, kCtlOpReset);
      state->current = 0;
      draw(form, state);
      break;
    case kFormOpDraw:
      draw(form, state);
      break;
    case kFormOpRun:
      run(state);
      break;
    default:
      break;
  }
  return 0;
}

int form_default_action(FormState* state) {
  const FormEntry& entry = state->entries[state->current];
  if (entry.type == kCtlTypeTextField && state->result == kCtlEndReached) return kFormNext;
  uint16_t key = state->key;
  if (state->result == kCtlExitKey) {
    if (key == kKeyEsc) return kFormFinish;
    if (key == kKeyShiftTab) return kFormPrevious;
    if (key == kKeyTab || key == kKeyEnter || key == kKeyPadEnter) return kFormNext;
    return kFormStay;
  }
  if (state->result == kCtlUnusedKey) {
    uint16_t k = ctl_cursor_key(key);  // the cursor pad's arrows too
    if (k == kKeyUp || k == kKeyLeft) return kFormPrevious;
    if (k == kKeyDown || k == kKeyRight) return kFormNext;
    return kFormStay;
  }
  return kFormStay;
}
