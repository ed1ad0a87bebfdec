// Table-driven forms: an application describes a data-entry screen as a
// table of FieldDescriptor rows and form_run_table builds one text field
// per row, runs the form and reports whether the user saved or escaped.
// The application's help and check functions for each field are called
// from the form's callback.
#pragma once

#include <cstdint>

#include "ui/form/form.h"

struct FieldDescriptor;

// Shows help for the field; called on the help key.
using FieldHelp = void (*)(const FieldDescriptor* field);
// Checks the field's value: 0 keeps the user in the field, nonzero lets
// the user leave it (or save).
using FieldValidate = int (*)(const FieldDescriptor* field);
// Carries on a paste that ran past the end of the field: `key` is the
// first pasted key without room (the rest of the paste is still to be
// read). It may change this row's buffer and those of the rows after it;
// returns how many rows on the form goes to (0: stays in this one).
using FieldPasteOverflow = int (*)(const FieldDescriptor* field, uint16_t key);

// One row of an application's form table; read-only for the toolkit.
struct FieldDescriptor {
  int16_t label_row;
  int16_t label_col;
  const char* label;
  int16_t input_row;
  int16_t input_col;
  char* buffer;    // length + 1 bytes, every byte after the text NUL
  int16_t length;  // cells of the input area and most characters; at least 1
  int16_t char_class;
  FieldHelp help;          // null for none
  FieldValidate validate;  // null for none
  // What help and validate need besides the row, which they reach through
  // the row they are given; the toolkit never reads it. Null for none.
  void* context = nullptr;
  // Null: a paste past the end of the field is dropped (with one bell).
  FieldPasteOverflow paste_overflow = nullptr;
};

// Runs a form of count text fields described by table, labels in
// label_attr and input areas in input_attr. Every field starts in
// overwrite mode with its cursor at the start. Tab, Enter, Down and filling
// the last position move to the next field, Shift-Tab and Up to the
// previous one (wrapping around); leaving a field that way first asks its
// validate function. help_key calls the current field's help; save_key
// validates the current field and, when it agrees, ends the form. Esc ends
// the form at once without validating. The values are left in the rows'
// buffers. A help or validate function may run a table form of its own.
// Returns 1 when the form ended on save_key, -1 when it ended on Esc, when
// memory ran out (nothing drawn) or when count is below 1.
int form_run_table(int label_attr, int input_attr, int count, const FieldDescriptor* table,
                   uint16_t save_key, uint16_t help_key);

// The callback form_run_table puts on each of its entries: the default
// action, with the current row's validate asked before any move away
// (never on Esc); on an unused key, the row's help on the help key, and on
// the save key the row's validate followed, when it agrees, by kFormFinish.
// The row, the keys and the other rows come from the current entry's extra,
// which form_run_table points at the run it keeps for the form; for an
// entry whose extra is null this is form_default_action.
int form_table_callback(FormState* state);
