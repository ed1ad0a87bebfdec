// ui/form, the toolkit's forms: the form engine (this header) and the
// table-driven forms over it (table_form.h). The layer builds on the
// controls (ui/controls), the screen, cursor and keyboard layer and the
// message box, and knows nothing of the application: it never includes
// app/ or db/. What a callback needs reaches it through its entry's extra
// (and a table row's own fields), not through globals.
//
// The form engine: a screen of controls visited one after the other. The
// engine keeps the list of controls, draws them, runs the current one and,
// around every run, asks the entry's callback what to do next.
//
// A form is an array of FormEntry records ended by an entry whose control
// is null. Each entry names its control's type code (1 text field, 2 list,
// 6 menu) and its record; the engine drives the control through that
// type's handler only. Everything is owned by the caller.
#pragma once

#include <cstdint>

#include "ui/controls/control.h"

struct FormState;

// Operations of form_handle (below). They reuse the controls' codes where
// they mean the same thing to a form.
constexpr int kFormOpInit = kCtlOpInit;          // clear the state, point it at the form
constexpr int kFormOpInitToo = kCtlOpReset;      // the same as kFormOpInit
constexpr int kFormOpResetAndDraw = kCtlOpDraw;  // reset every control, then kFormOpDraw
constexpr int kFormOpDraw = 19;                  // draw every control, count the entries
constexpr int kFormOpRun = kCtlOpRun;            // run until a callback finishes

// What a callback tells the engine to do next. Any other value stays.
constexpr int kFormStay = 5;
constexpr int kFormNext = 8;      // after the last entry: the first
constexpr int kFormPrevious = 9;  // before the first entry: the last
constexpr int kFormGoto = 10;     // the entry whose index the callback put in current
constexpr int kFormFinish = 13;

// Phase codes the engine puts in FormState::result before calling a
// callback outside a control run.
constexpr int kFormStarting = 103;
constexpr int kFormBeforeRun = 104;

// Returns the action to take; may change state->current (see kFormGoto).
using FormCallback = int (*)(FormState* state);

struct FormEntry {
  int16_t type;           // control type code
  void* control;          // the control's record; null ends the form
  void* extra;            // the callback's context, or null: the engine never reads it
  FormCallback callback;  // null: form_default_action once the form is drawn
};

// A form: pointer to its first entry.
using Form = FormEntry*;

struct FormState {
  int16_t result;   // the current control's last result, or a phase code
  uint16_t key;     // last key of the control that ran last
  Form entries;     // the form
  int16_t current;  // index of the current entry
  int16_t count;    // number of entries, counted when the form is drawn
};

// Operations on a form:
//   0, 100  (kFormOpInit, kFormOpInitToo) clear state and point it at form;
//   1       (kFormOpResetAndDraw) reset every control (its kCtlOpReset),
//           set current to 0 and draw as operation 19;
//   19      (kFormOpDraw) draw every control (its kCtlOpDraw) in order,
//           give each entry without a callback form_default_action, count
//           the entries into state->count and set state->result to 0;
//   3       (kFormOpRun) run: save the cursor and show the underline cursor; call the
//           current callback with result 103, then repeatedly call it with
//           result 104, run the current control and call the callback with
//           the control's result and last key; after each call move as the
//           action says, until a callback answers kFormFinish; then restore
//           the cursor. After a text field runs, its insert flag is copied
//           to every text field of the form.
// a and b are unused. Returns 0 for every operation; an unknown operation
// does nothing. Running a form with no entries (or one never drawn)
// returns at once.
int form_handle(int op, Form form, FormState* state, int a = 0, int b = 0);

// The callback a form entry gets unless its caller sets another:
//   a text field that reported 3 (no room to the right): next;
//   result 1 (exit key): Esc finishes, Shift-Tab previous, Tab, Enter and
//     keypad Enter next, any other exit key stays;
//   result 5 (unused key): Up or Left previous, Down or Right next (also
//     from the separate cursor pad), any other key stays;
//   anything else stays.
int form_default_action(FormState* state);
