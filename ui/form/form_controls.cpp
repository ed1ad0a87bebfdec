/*
 * Puts the text field, list and menu handlers behind one untyped signature, so that the form
 * engine can drive a control from its type code and a void pointer. form_control_type finds the
 * table row for a code, and the engine calls through it. The casts are unchecked, so an entry's
 * type code must match the record it points to.
 */
#include "ui/form/form_controls.h"

#include "ui/controls/control.h"
#include "ui/controls/list.h"
#include "ui/controls/menu.h"
#include "ui/controls/textfield.h"

namespace {

int text_field_handle(int op, void* control) {
  return fld_handle(op, static_cast<TextField*>(control), 0);
}
uint16_t text_field_last_key(const void* control) {
  return static_cast<const TextField*>(control)->last_key;
}

int list_box_handle(int op, void* control) {
  return list_handle(op, static_cast<ListBox*>(control));
}
uint16_t list_box_last_key(const void* control) {
  return static_cast<const ListBox*>(control)->last_key;
}

int menu_box_handle(int op, void* control) {
  return menu_handle(op, static_cast<Menu*>(control));
}
uint16_t menu_box_last_key(const void* control) {
  return static_cast<const Menu*>(control)->last_key;
}

// A type without a row here is skipped when the form draws or resets, and running it merely waits
// for one key.
const FormControlType kTypes[] = {
    {kCtlTypeTextField, text_field_handle, text_field_last_key},
    {kCtlTypeList, list_box_handle, list_box_last_key},
    {kCtlTypeMenu, menu_box_handle, menu_box_last_key},
};

}  // namespace

const FormControlType* form_control_type(int type) {
  for (const FormControlType& t : kTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

int form_field_insert(const void* control) {
  return static_cast<const TextField*>(control)->insert;
}

void form_field_set_insert(void* control, int insert) {
  static_cast<TextField*>(control)->insert = static_cast<uint16_t>(insert);
}
