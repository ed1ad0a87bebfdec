// The one table of fields of an editing screen: each field described once
// (the table field it holds, where its label and input area stand, its
// length and what it takes), and from it the screen's edit buffers, its
// form rows (FieldDescriptor, for form_run_table) and its edit rows
// (EditField, for moving a record in and out).
#pragma once

#include <cstdint>

#include "app/record_edit.h"
#include "door/field_rules.h"
#include "ui/controls/char_class.h"
#include "ui/form/table_form.h"

struct ScreenField {
  const char* field_name;  // the table field it holds
  int16_t row;             // of the label and of the input area
  int16_t label_col;
  const char* label;
  int16_t input_col;
  int16_t length;  // cells of the input area and most characters
  int16_t char_class;
  FieldHelp help;
  FieldValidate validate;
};

// The text field's character class for what the door lets a field hold.
constexpr int16_t screen_char_class(FieldChars chars) {
  switch (chars) {
    case FieldChars::kDigits:
      return kFldDigits;
    case FieldChars::kNoLowerCase:
      return kFldAny | kFldUpper;
    case FieldChars::kCapitalsOnly:
      return kFldLetters | kFldUpper;
    case FieldChars::kAny:
      break;
  }
  return kFldAny;
}

// A field of a form with its label and input area on one row, the not-done
// help and no check: the length and character class of the door's rule
// for it.
constexpr ScreenField screen_rule_field(const FieldRule& rule, int16_t row, int16_t label_col,
                                        const char* label, int16_t input_col, FieldHelp help,
                                        FieldValidate validate) {
  return {rule.name,
          row,
          label_col,
          label,
          input_col,
          static_cast<int16_t>(rule.length),
          screen_char_class(rule.chars),
          help,
          validate};
}

// Bytes of the edit buffers of the fields: length + 1 each, one after
// another.
template <int N>
constexpr int screen_buffer_bytes(const ScreenField (&fields)[N]) {
  int bytes = 0;
  for (const ScreenField& f : fields) bytes += f.length + 1;
  return bytes;
}

// The form row of `field` over `buffer`, with `context` for its help and
// validate.
FieldDescriptor screen_form_row(const ScreenField& field, char* buffer, void* context);

// Lays the buffers of the `count` fields one after another in `storage`
// (screen_buffer_bytes of them) and fills form[i] and edit[i] for field i.
void screen_lay_out(const ScreenField* fields, int count, char* storage, FieldDescriptor* form,
                    EditField* edit);

// A screen's buffers, form rows and edit rows, all from its table of N
// fields; the buffers keep their contents from one visit to the next.
template <int N, int Bytes>
struct ScreenForm {
  static constexpr int kCount = N;
  char storage[Bytes] = {};
  FieldDescriptor form[N] = {};
  EditField edit[N] = {};

  explicit ScreenForm(const ScreenField (&fields)[N]) {
    screen_lay_out(fields, N, storage, form, edit);
  }
};
