// Moving a record between a values array and edit buffers: cut values,
// missing values, unknown fields, and what F10 writes back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/record_edit.h"

namespace {

struct Buffers {
  char date[8 + 1];
  char name[5 + 1];
};

class RecordEditTest : public ::testing::Test {
 protected:
  Buffers b;
  EditField fields[2] = {{"date", b.date, 8}, {"NAME", b.name, 5}};
  void SetUp() override { std::memset(&b, 'x', sizeof b); }
};

TEST_F(RecordEditTest, SetTextClearsTheWholeBufferAndCuts) {
  char buffer[8 + 1];
  edit_set_text(buffer, sizeof buffer, 8, "10000005");
  edit_set_text(buffer, sizeof buffer, 8, "N");
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("N") + std::string(8, '\0'));
  edit_set_text(buffer, sizeof buffer, 8, "11/10/1992");
  EXPECT_STREQ(buffer, "11/10/19");
  edit_set_text(buffer, sizeof buffer, 8, nullptr);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(9, '\0'));
}

TEST_F(RecordEditTest, LoadFindsFieldsByNameAndTreatsMissingAsEmpty) {
  const char* names[] = {"extra", "name", "date", nullptr};
  char extra[] = "keep", name[] = "ALICEBOB", date[] = "11/10/1992";
  char* values[] = {extra, name, date, nullptr};
  edit_load(fields, 2, names, values);
  EXPECT_STREQ(b.date, "11/10/19");
  EXPECT_STREQ(b.name, "ALICE");
  // A record that ends before its last fields.
  char* short_values[] = {extra, nullptr, nullptr, nullptr};
  edit_load(fields, 2, names, short_values);
  EXPECT_EQ(std::string(b.date, sizeof b.date), std::string(9, '\0'));
  EXPECT_EQ(std::string(b.name, sizeof b.name), std::string(6, '\0'));
  // A table without the field.
  const char* other_names[] = {"extra", nullptr};
  std::memset(&b, 'x', sizeof b);
  edit_load(fields, 2, other_names, values);
  EXPECT_STREQ(b.date, "");
}

TEST_F(RecordEditTest, BuildKeepsWhatTheFormCouldNotShow) {
  const char* names[] = {"date", "extra", "name", nullptr};
  char date[] = "11/10/1992", extra[] = "door data", name[] = "AL";
  char* original[] = {date, extra, name, nullptr};
  edit_load(fields, 2, names, original);
  const char* out[4];

  // Nothing changed: the long date is written back whole, the unknown
  // field kept.
  edit_build(fields, 2, names, original, out);
  EXPECT_STREQ(out[0], "11/10/1992");
  EXPECT_STREQ(out[1], "door data");
  EXPECT_STREQ(out[2], "AL");
  EXPECT_EQ(out[3], nullptr);

  // The operator changed the date and the name: their texts are written.
  std::strcpy(b.date, "12/01/93");
  std::strcpy(b.name, "BOB");
  edit_build(fields, 2, names, original, out);
  EXPECT_STREQ(out[0], "12/01/93");
  EXPECT_STREQ(out[2], "BOB");

  // Shortening the cut date is a change too.
  std::strcpy(b.date, "11/10/1");
  edit_build(fields, 2, names, original, out);
  EXPECT_STREQ(out[0], "11/10/1");
}

TEST_F(RecordEditTest, BuildForANewRecordFillsUnknownFieldsEmpty) {
  const char* names[] = {"name", "extra", "date", nullptr};
  std::strcpy(b.date, "01/02/03");
  std::strcpy(b.name, "EVE");
  const char* out[4];
  edit_build(fields, 2, names, nullptr, out);
  EXPECT_STREQ(out[0], "EVE");
  EXPECT_STREQ(out[1], "");
  EXPECT_STREQ(out[2], "01/02/03");
  EXPECT_EQ(out[3], nullptr);
}

TEST_F(RecordEditTest, BuildWithAnOriginalMissingValues) {
  const char* names[] = {"name", "extra", "date", nullptr};
  char name[] = "AL";
  char* original[] = {name, nullptr, nullptr, nullptr};
  edit_load(fields, 2, names, original);
  const char* out[4];
  edit_build(fields, 2, names, original, out);
  EXPECT_STREQ(out[0], "AL");
  EXPECT_STREQ(out[1], "");
  EXPECT_STREQ(out[2], "");
}

}  // namespace
