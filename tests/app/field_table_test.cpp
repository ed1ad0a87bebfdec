// Laying out a screen's table of fields: buffers one after another, each
// one byte longer than its field, and form and edit rows over them.
#include "app/field_table.h"

#include <gtest/gtest.h>

#include "ui/controls/char_class.h"

namespace {

void some_help(const FieldDescriptor*) {}
// The tests compare this callback by address only, so the 0 it returns plays no part in them.
int refuse(const FieldDescriptor*) {
  return 0;
}

constexpr ScreenField kFields[] = {
    {"alpha", 3, 10, "A:", 14, 2, kFldDigits, some_help, nullptr},
    {"beta", 5, 11, "Beta:", 20, 3, kFldAny, nullptr, refuse},
};

TEST(FieldTableTest, BuffersFollowOneAnotherWithRoomForTheNul) {
  // A field takes its length plus one byte: 2 + 1 for alpha and 3 + 1 for beta, 7 bytes in all.
  static_assert(screen_buffer_bytes(kFields) == 3 + 4);
  ScreenForm<2, screen_buffer_bytes(kFields)> screen(kFields);
  EXPECT_EQ(screen.form[0].buffer, screen.storage);
  // Alpha's two characters and its NUL fill bytes 0 to 2, so beta starts at byte 3.
  EXPECT_EQ(screen.form[1].buffer, screen.storage + 3);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(screen.edit[i].buffer, screen.form[i].buffer);
    EXPECT_STREQ(screen.edit[i].field_name, kFields[i].field_name);
    EXPECT_EQ(screen.edit[i].length, kFields[i].length);
  }
  for (char c : screen.storage) EXPECT_EQ(c, '\0');
}

TEST(FieldTableTest, FormRowsPutLabelAndInputOnTheFieldsRow) {
  char buffer[4] = {};
  int context = 0;
  // Beta has no help but a validate callback, so this row shows a null pointer and a set one both
  // being carried over.
  FieldDescriptor d = screen_form_row(kFields[1], buffer, &context);
  EXPECT_EQ(d.label_row, 5);
  EXPECT_EQ(d.input_row, 5);
  EXPECT_EQ(d.label_col, 11);
  EXPECT_EQ(d.input_col, 20);
  EXPECT_STREQ(d.label, "Beta:");
  EXPECT_EQ(d.buffer, buffer);
  EXPECT_EQ(d.length, 3);
  EXPECT_EQ(d.char_class, kFldAny);
  EXPECT_EQ(d.help, nullptr);
  EXPECT_EQ(d.validate, refuse);
  EXPECT_EQ(d.context, &context);

  ScreenForm<2, screen_buffer_bytes(kFields)> screen(kFields);
  // No context was given to this form, so its rows must hold null.
  EXPECT_EQ(screen.form[0].context, nullptr);
  EXPECT_EQ(screen.form[0].help, some_help);
  EXPECT_EQ(screen.form[0].char_class, kFldDigits);
}

}  // namespace
