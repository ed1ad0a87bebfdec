// The mouse in the controls: a click on a menu item or a list line chooses
// it as Enter would, the wheel moves as the arrows do, and a click in a form
// field goes there through the form's own navigation. The decoding of the
// terminal's mouse reports is tests/ui/terminal/terminal_mouse_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/controls/char_class.h"
#include "ui/controls/list.h"
#include "ui/controls/menu.h"
#include "ui/form/table_form.h"
#include "ui/headless/headless.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"

namespace {

// The nullptr ends the list, so no count is passed. In the menu test the four items sit on rows 6
// to 9, one below the frame's top row.
const char* const kItems[] = {"Alpha", "Bravo", "Charlie", "Delta", nullptr};

// Each case queues its whole script and then runs the menu until it exits. With the frame's top at
// row 5, a click on row 8 is item 8 - 5 - 1 = 2. Clicks on the frame or beside it choose nothing,
// so those cases need an Enter to end, and it finds item 0 still current.
TEST(MouseMenu, AClickChoosesTheWheelMoves) {
  const struct {
    const char* name;
    std::vector<std::vector<int>> events;  // key, row, col
    int result;
    int current;
  } cases[] = {
      {"click on the third item", {{kKeyMouseClick, 8, 12}}, kCtlExitKey, 2},
      {"click on the frame", {{kKeyMouseClick, 5, 12}, {kKeyEnter, 0, 0}}, kCtlExitKey, 0},
      {"click beside the menu", {{kKeyMouseClick, 7, 40}, {kKeyEnter, 0, 0}}, kCtlExitKey, 0},
      {"wheel down twice, up once",
       {{kKeyWheelDown, 7, 12}, {kKeyWheelDown, 7, 12}, {kKeyWheelUp, 7, 12}, {kKeyEnter, 0, 0}},
       kCtlExitKey,
       1},
  };
  for (const auto& c : cases) {
    headless_install();
    Menu m;
    menu_handle(kMenuOpInit, &m);
    m.items = kItems;
    m.top = 5;
    m.left = 10;
    m.bottom = 10;
    m.right = 30;
    menu_handle(kMenuOpDraw, &m);
    // Plain keys such as Enter take the same path as mouse events, with a row and column of 0.
    for (const auto& e : c.events) headless_push_mouse(uint16_t(e[0]), e[1], e[2]);
    int result;
    // A run may return before the menu is finished, so it is repeated until the exit key or an
    // empty queue.
    do result = menu_handle(kMenuOpRun, &m);
    while (result != kCtlExitKey && headless_pending_keys() > 0);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(m.current, c.current) << c.name;
    // Holds for the click case too: a click that chooses leaves Enter as the last key.
    EXPECT_EQ(m.last_key, kKeyEnter) << c.name;
  }
}

TEST(MouseList, AClickChoosesALineTheWheelScrolls) {
  std::vector<std::string> texts;
  for (int i = 0; i < 30; ++i) texts.push_back("Line " + std::to_string(i));
  std::vector<const char*> items;
  // Taken only once texts is complete, since growing the vector could move the strings and leave
  // these pointers dangling.
  for (const std::string& t : texts) items.push_back(t.c_str());
  items.push_back(nullptr);
  const struct {
    const char* name;
    std::vector<std::vector<int>> events;
    int current;
    int first;
  } cases[] = {
      {"click on the fifth line", {{kKeyMouseClick, 7, 10}}, 4, 0},
      {"the wheel past the page, then a click",
       {{kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyWheelDown, 7, 10},
        {kKeyMouseClick, 3, 10}},
       2,
       2},
  };
  for (const auto& c : cases) {
    headless_install();
    ListBox l;
    list_handle(0, &l);
    l.items = items.data();
    l.top = 2;
    l.left = 5;
    l.bottom = 13;
    l.right = 30;
    ASSERT_EQ(list_handle(1, &l), 0);
    for (const auto& e : c.events) headless_push_mouse(uint16_t(e[0]), e[1], e[2]);
    int result = 0;
    while (headless_pending_keys() > 0) result = list_handle(3, &l);
    EXPECT_EQ(result, kCtlExitKey) << c.name;
    EXPECT_EQ(l.last_key, kKeyEnter) << c.name;
    EXPECT_EQ(l.current, c.current) << c.name;
    EXPECT_EQ(l.first, c.first) << c.name;
  }
}

// Five characters and the closing zero for each field.
char buffers[3][6];
int refusals = 0;
// Returns 1 to let the cursor leave the field and 0 to hold it there. The count lives outside
// because a plain function pointer carries no state.
int refuse_short(const FieldDescriptor* d) {
  if (std::strlen(d->buffer) >= 2) return 1;
  ++refusals;
  return 0;
}

TEST(MouseForm, AClickGoesToTheFieldThroughItsCheck) {
  const struct {
    const char* name;
    const char* first_typed;
    const char* expected[3];
    int refused;
  } cases[] = {
      // The click on the third field, then typing there.
      {"the check agrees", "ab", {"ab", "", "xy"}, 0},
      // The first field's check refuses: the typing stays in the first field.
      {"the check refuses", "a", {"axy", "", ""}, 1},
  };
  for (const auto& c : cases) {
    headless_install();
    std::memset(buffers, 0, sizeof buffers);
    refusals = 0;
    const FieldDescriptor rows[3] = {
        {2, 0, "A:", 2, 3, buffers[0], 5, kFldAny, nullptr, refuse_short},
        {3, 0, "B:", 3, 3, buffers[1], 5, kFldAny, nullptr, nullptr},
        {4, 0, "C:", 4, 3, buffers[2], 5, kFldAny, nullptr, nullptr},
    };
    // form_run_table is called once, so the whole script must be queued first, with Esc last to
    // end it.
    headless_push_text(c.first_typed);
    // Row 4, column 5 lies inside the third field's input area, columns 3 to 7.
    headless_push_mouse(kKeyMouseClick, 4, 5);
    headless_push_mouse(kKeyMouseClick, 9, 50);  // on no field: nothing
    headless_push_text("xy");
    headless_push_key(kKeyEsc);
    form_run_table(0x07, 0x70, 3, rows, kKeyF10, 0);
    // The std::string makes this compare the text, not the pointers.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(buffers[i]), c.expected[i]) << c.name;
    EXPECT_EQ(refusals, c.refused) << c.name;
  }
}

}  // namespace
