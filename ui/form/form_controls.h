// How the form engine reaches each type of control: the handler for the
// four operations every control answers (0 init, 1 draw, 3 run, 100 reset),
// the key that ended its last run and, for text fields, the insert flag.
#pragma once

#include <cstdint>

struct FormControlType {
  int16_t type;
  int (*handle)(int op, void* control);
  uint16_t (*last_key)(const void* control);
};

// The entry for a type code, or null for a type this toolkit does not
// place in forms.
const FormControlType* form_control_type(int type);

// A text field's insert flag, and setting it.
int form_field_insert(const void* control);
void form_field_set_insert(void* control, int insert);
