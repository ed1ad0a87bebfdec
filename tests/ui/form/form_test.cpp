/*
 * Runs forms on scripted keys over the headless backend and checks which entry becomes current,
 * what the callbacks see and what reaches the screen. A test that runs a form installs the
 * backend, initialises and draws the form, queues its keys and only then starts the run, which
 * goes on until a callback or the default action finishes it. Two callbacks log into the shared
 * vector calls, so a test that uses them clears it first. The table at the end needs no run: it
 * hands hand-made states straight to the default action.
 */
#include "ui/form/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "ui/controls/menu.h"
#include "ui/controls/textfield.h"
#include "ui/headless/headless.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keys.h"

namespace {

// Three text fields on rows 5-7, each with a label and a ten-cell input.
struct ThreeFields {
  TextField fields[3];
  // Ten characters, as in max_len, and the terminating zero. The fields keep pointers into this
  // array, so a copied ThreeFields would still write into the buffers of the one it was copied
  // from.
  char buffers[3][11] = {};
  // One entry more than there are fields: the last one stays zeroed and ends the list, which is
  // how the form arrives at a count of 3.
  FormEntry form[4] = {};
  FormState state;

  explicit ThreeFields(FormCallback callback) {
    static const char* const labels[3] = {"One:", "Two:", "Three:"};
    for (int i = 0; i < 3; ++i) {
      // Init comes before the assignments, so that nothing it writes can undo them.
      fld_handle(kCtlOpInit, &fields[i], 0);
      fields[i].label = labels[i];
      fields[i].label_row = 5 + i;
      fields[i].label_col = 2;
      fields[i].input_row = 5 + i;
      fields[i].input_col = 10;
      fields[i].width = 10;
      fields[i].max_len = 10;
      fields[i].buffer = buffers[i];
      form[i] = {1, &fields[i], nullptr, callback};
    }
    form_handle(kFormOpInit, form, &state);
  }
};

std::vector<std::pair<int, int>> calls;  // (result, current) seen by a callback
// The number of the callback call that ends the run. always_next compares it with the size of
// calls, so it counts correctly only after calls was cleared; 0 never matches, because one call is
// already logged when the comparison is made.
int finish_after = 0;

int always_next(FormState* state) {
  // Logged before the comparison, so the finishing call is in the log as well.
  calls.emplace_back(state->result, state->current);
  return static_cast<int>(calls.size()) == finish_after ? kFormFinish : kFormNext;
}

TEST(Form, EveryRunIsBracketedAndNextWrapsAround) {
  headless_install();
  calls.clear();
  finish_after = 10;
  ThreeFields f(always_next);
  form_handle(kFormOpResetAndDraw, f.form, &f.state);
  for (int i = 0; i < 4; ++i) headless_push_key(kKeyEsc);
  form_handle(kFormOpRun, f.form, &f.state);
  // 103 comes once at the start, 104 before a control runs and 1 after it was left with an exit
  // key. The callback answers Next to all three, so the current entry also moves between a 104 and
  // the control that runs: {104, 1} steps to entry 2, and the Esc is therefore reported as {1, 2}.
  const std::vector<std::pair<int, int>> expected = {
      {103, 0}, {104, 1}, {1, 2}, {104, 0}, {1, 1}, {104, 2}, {1, 0}, {104, 1}, {1, 2}, {104, 0}};
  EXPECT_EQ(calls, expected);
  // Finishing does not move on: the tenth call saw entry 0, and 0 stays current.
  EXPECT_EQ(f.state.current, 0);
  EXPECT_EQ(f.state.key, kKeyEsc);
  // Four controls ran and took one Esc each. The finish came from a 104 call, before a fifth
  // control could ask for a key.
  EXPECT_EQ(headless_pending_keys(), 0);
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

int jump_to_last(FormState* state) {
  calls.emplace_back(state->result, state->current);
  // Has to be tested before the jump: otherwise the Esc in the last field would only jump to that
  // field again and the run would want more keys than were queued.
  if (state->result == 1 && state->current == 2) return kFormFinish;
  if (state->result == 1) {
    // kFormGoto takes its target from the state, so current is set before the return.
    state->current = 2;
    return kFormGoto;
  }
  return 42;  // not an action: stays
}

TEST(Form, GotoMovesToTheEntryTheCallbackNamed) {
  headless_install();
  calls.clear();
  ThreeFields f(jump_to_last);
  form_handle(kFormOpResetAndDraw, f.form, &f.state);
  headless_push_keys({kKeyEsc, kKeyEsc});
  form_handle(kFormOpRun, f.form, &f.state);
  // The answer 42 to 103 and 104 leaves entry 0 current, so the first Esc is reported there; the
  // jump then skips entry 1 altogether.
  const std::vector<std::pair<int, int>> expected = {{103, 0}, {104, 0}, {1, 0}, {104, 2}, {1, 2}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(f.state.current, 2);
}

TEST(Form, DrawResetsControlsCountsAndSetsDefaultCallbacks) {
  headless_install();
  ThreeFields f(nullptr);
  std::strcpy(f.buffers[1], "hello");
  // Values that differ from the reset state, so that a reset which leaves one of them out shows up
  // below.
  f.fields[1].cursor = 3;
  f.fields[1].last_key = kKeyF1;
  f.state.current = 2;
  f.state.result = 7;
  form_handle(kFormOpResetAndDraw, f.form, &f.state);
  EXPECT_EQ(f.state.count, 3);
  EXPECT_EQ(f.state.current, 0);
  EXPECT_EQ(f.state.result, 0);
  EXPECT_EQ(f.fields[1].cursor, 0);
  EXPECT_EQ(f.fields[1].last_key, 0);
  // The reset concerns the control's state only; the text in the buffer survives and is drawn.
  EXPECT_STREQ(f.buffers[1], "hello");
  // The entries were built with null callbacks; the operation has put the default one in their
  // place.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.form[i].callback, form_default_action);
  EXPECT_EQ(headless_row_text(6).substr(2, 4), "Two:");
  EXPECT_EQ(headless_row_text(6).substr(10, 5), "hello");

  // Drawing alone (19) leaves the controls' state alone.
  f.fields[1].cursor = 4;
  form_handle(kFormOpDraw, f.form, &f.state);
  EXPECT_EQ(f.fields[1].cursor, 4);

  // With the default callbacks: Down, Down, type, Esc ends on the third.
  headless_push_keys({kKeyDown, kKeyDown});
  headless_push_text("z");
  headless_push_key(kKeyEsc);
  form_handle(kFormOpRun, f.form, &f.state);
  // The run starts at entry 0, where the reset left it, and the two Downs lead to entry 2. There z
  // is typed, and Esc finishes without moving.
  EXPECT_EQ(f.state.current, 2);
  EXPECT_STREQ(f.buffers[2], "z");
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

TEST(Form, RunRestoresTheCursorAndEmptyFormReturns) {
  headless_install();
  // A position and shape that a run would not produce by itself, since the first field's input is
  // at row 5, column 10.
  cur_move(1, 1);
  cur_hide();
  ThreeFields f(nullptr);
  form_handle(kFormOpResetAndDraw, f.form, &f.state);
  headless_push_key(kKeyEsc);
  form_handle(kFormOpRun, f.form, &f.state);
  EXPECT_EQ(cur_row(), 1);
  EXPECT_EQ(cur_col(), 1);
  EXPECT_EQ(cur_shape(), kCursorHidden);
  // cur_pop answers -1 when the stack is empty, so the run has taken back what it pushed.
  EXPECT_EQ(cur_pop(), -1);

  // A lone zeroed entry is a form without fields: the end mark comes first and the count is 0.
  FormEntry empty[1] = {};
  FormState state;
  form_handle(kFormOpInit, empty, &state);
  form_handle(kFormOpResetAndDraw, empty, &state);
  EXPECT_EQ(state.count, 0);
  // Queued only to be left alone: the key still pending afterwards proves that the run returned
  // without reading.
  headless_push_key(kKeyEnter);
  form_handle(kFormOpRun, empty, &state);
  EXPECT_EQ(headless_pending_keys(), 1);
  // An operation the form does not know is answered with 0.
  EXPECT_EQ(form_handle(42, empty, &state), 0);
}

TEST(Form, DrivesMenusAndStepsOverTypesItCannotRun) {
  headless_install();
  TextField field;
  fld_handle(kCtlOpInit, &field);
  char buffer[6] = {};
  field.buffer = buffer;
  field.max_len = field.width = 5;
  field.input_row = 2;
  field.input_col = 2;
  // The null pointer ends the item list, which carries no count of its own.
  static const char* const items[] = {"First", "Second", "Third", nullptr};
  Menu menu;
  menu_handle(kMenuOpInit, &menu);
  menu.items = items;
  menu.top = 5;
  menu.left = 10;
  menu.bottom = 9;
  menu.right = 30;
  // Only its address goes into the form. An entry of type 3 is not run as a control, so no real
  // object is needed behind it.
  int reserved = 0;
  FormEntry form[4] = {{1, &field, nullptr, nullptr},
                       {6, &menu, nullptr, nullptr},
                       {3, &reserved, nullptr, nullptr},
                       {}};
  FormState state;
  form_handle(kFormOpInit, form, &state);
  form_handle(kFormOpResetAndDraw, form, &state);
  EXPECT_EQ(state.count, 3);
  // The menu's corner is at row 5, column 10, and its first item is drawn one row and one column
  // further in.
  EXPECT_EQ(headless_row_text(6).substr(11, 5), "First");
  // Down leaves the field for the menu, where Down moves the highlight and
  // Tab moves on; the entry of a reserved type takes one key (Down moves
  // on again, wrapping to the field).
  headless_push_keys({kKeyDown, kKeyDown, kKeyTab, kKeyDown});
  headless_push_text("q");
  headless_push_key(kKeyEsc);
  form_handle(kFormOpRun, form, &state);
  // Only the second Down reached the menu: the first was used up on leaving the field, and the
  // last on leaving the reserved entry.
  EXPECT_EQ(menu.current, 1);
  EXPECT_STREQ(buffer, "q");
  EXPECT_EQ(state.current, 0);
  EXPECT_EQ(headless_pending_keys(), 0);
  EXPECT_EQ(headless_exhausted_reads(), 0);
}

// type, result and key describe how a control ended; action is what the default callback has to
// answer.
struct DefaultCase {
  int16_t type;
  int16_t result;
  uint16_t key;
  int action;
};

TEST(Form, DefaultAction) {
  // The same result can need a different answer by type: after 3 a text field moves on while a
  // menu stays. Keys matter under result 1 as exit keys and under 5 as arrows, so Esc finishes
  // with 1 but stays with 5. The arrow codes ending in E0 act like the named ones: 0x48E0 goes
  // back just as kKeyUp does.
  const DefaultCase cases[] = {
      {1, 3, 0x1E61, kFormNext},  // a text field filled its last position
      {6, 3, 0, kFormStay},       // a menu at its last item stays
      {1, 1, kKeyEsc, kFormFinish},
      {1, 1, kKeyShiftTab, kFormPrevious},
      {1, 1, kKeyTab, kFormNext},
      {1, 1, kKeyEnter, kFormNext},
      {1, 1, kKeyPadEnter, kFormNext},
      {1, 1, kKeyF10, kFormStay},  // another exit key
      {1, 5, kKeyUp, kFormPrevious},
      {1, 5, 0x48E0, kFormPrevious},
      {2, 5, kKeyLeft, kFormPrevious},
      {2, 5, 0x4BE0, kFormPrevious},
      {1, 5, kKeyDown, kFormNext},
      {1, 5, 0x50E0, kFormNext},
      {6, 5, kKeyRight, kFormNext},
      {6, 5, 0x4DE0, kFormNext},
      {1, 5, kKeyF1, kFormStay},
      {1, 5, kKeyEsc, kFormStay},  // Esc counts only as an exit key
      {1, 8, kKeyDown, kFormStay},
      {1, 4, kKeyLeft, kFormStay},
      {1, 6, 0, kFormStay},
      {1, 18, 0, kFormStay},
      {1, kFormStarting, kKeyEsc, kFormStay},
      {1, kFormBeforeRun, kKeyTab, kFormStay},
  };
  int dummy = 0;
  for (const DefaultCase& c : cases) {
    // The action is worked out from the entry's type and the state alone, so an int can serve as
    // the control.
    FormEntry form[2] = {{c.type, &dummy, nullptr, nullptr}, {}};
    FormState state{c.result, c.key, form, 0, 1};
    EXPECT_EQ(form_default_action(&state), c.action)
        << "type " << c.type << " result " << c.result << " key " << std::hex << c.key;
  }
}

}  // namespace
