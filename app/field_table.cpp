/*
 * Expands a screen's field table into form rows and edit rows that share one buffer per field, so
 * what is typed in the form is what the record takes.
 */
#include "app/field_table.h"

FieldDescriptor screen_form_row(const ScreenField& field, char* buffer, void* context) {
  FieldDescriptor row = {field.row,       field.label_col, field.label,  field.row,
                         field.input_col, buffer,          field.length, field.char_class,
                         field.help,      field.validate,  context};
  return row;
}

void screen_lay_out(const ScreenField* fields, int count, char* storage, FieldDescriptor* form,
                    EditField* edit) {
  char* buffer = storage;
  for (int i = 0; i < count; ++i) {
    form[i] = screen_form_row(fields[i], buffer, nullptr);
    edit[i] = {fields[i].field_name, buffer, fields[i].length};
    // The extra byte is for the NUL: lengths 29 and 26 put the second buffer at offset 30 and the
    // third at 57.
    buffer += fields[i].length + 1;
  }
}
