// Pasted text in a table form: it stays in the field that has the cursor
// (what does not fit is dropped instead of running on into the next
// fields) and the field's class still decides every character.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ui/controls/char_class.h"
#include "ui/form/table_form.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"

namespace {

// Six bytes hold the longest field, five characters, and its terminating zero.
char buffers[3][6];

struct PasteCase {
  const char* name;
  // Only queues keys; they are read once the form runs, after the script has returned.
  std::function<void()> script;  // what the operator does before F10
  const char* first;
  const char* second;
  const char* third;
};

void run_case(const PasteCase& c) {
  headless_install();
  std::memset(buffers, 0, sizeof buffers);
  // The second and third field start with text, so characters that spill over from a paste would
  // change it and be noticed.
  std::strcpy(buffers[1], "12");
  std::strcpy(buffers[2], "XY");
  const FieldDescriptor rows[3] = {
      {2, 0, "A:", 2, 3, buffers[0], 5, kFldAny, nullptr, nullptr},
      {3, 0, "B:", 3, 3, buffers[1], 3, kFldDigits, nullptr, nullptr},
      {4, 0, "C:", 4, 3, buffers[2], 4, kFldAny | kFldUpper, nullptr, nullptr},
  };
  c.script();
  headless_push_keys({kKeyF10});
  EXPECT_EQ(form_run_table(0x07, 0x70, 3, rows, kKeyF10, 0), 1) << c.name;
  EXPECT_EQ(std::string(buffers[0]), c.first) << c.name;
  EXPECT_EQ(std::string(buffers[1]), c.second) << c.name;
  EXPECT_EQ(std::string(buffers[2]), c.third) << c.name;
  EXPECT_EQ(headless_exhausted_reads(), 0) << c.name;
}

TEST(PasteIntoForm, TheTextStaysInItsField) {
  // In the first case abcde fills A and the cursor runs on to B, where 1 replaces the 1, x is
  // refused and 9 replaces the 2.
  const PasteCase cases[] = {
      {"typing runs on into the next fields", [] { headless_push_text("abcde1x9"); }, "abcde", "19",
       "XY"},
      {"a paste is cut at the field's end", [] { headless_push_paste("abcdefgh1x9"); }, "abcde",
       "12", "XY"},
      {"after the paste typing goes on as usual",
       [] {
         // The paste fills A and leaves the cursor on its last position, so Z replaces the e. That
         // fills the field, typing moves on, and 7 replaces the 1 of 12.
         headless_push_paste("abcdefgh");
         headless_push_text("Z7");
       },
       "abcdZ", "72", "XY"},
      {"the class refuses letters in a number field",
       [] {
         // 4, 5 and 6 fill the three positions, the letters are refused without taking one, and 7
         // no longer fits.
         headless_push_keys({kKeyTab});
         headless_push_paste("4a5b6c7");
       },
       "", "456", "XY"},
      {"upper case is applied",
       [] {
         headless_push_keys({kKeyTab, kKeyTab});
         headless_push_paste("hello world");
       },
       "", "12", "HELL"},
      {"insert mode: a full field takes no more",
       [] {
         // With five of five positions taken, inserting at the start would push the e out, so x
         // and y are dropped.
         headless_push_paste("abcde");
         headless_push_keys({kKeyInsert, kKeyHome});
         headless_push_paste("xy");
       },
       "abcde", "12", "XY"},
      {"insert mode: the paste fills what room there is",
       [] {
         // Two positions are free: x and y go in before abc, and z is dropped.
         headless_push_paste("abc");
         headless_push_keys({kKeyInsert, kKeyHome});
         headless_push_paste("xyz");
       },
       "xyabc", "12", "XY"},
  };
  for (const PasteCase& c : cases) run_case(c);
}

}  // namespace
