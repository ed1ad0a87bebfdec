// Ctrl-C in a table form: without changes it ends the program at once, as
// everywhere; with changes a small window asks first, and only Y ends it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/window/backend_spy.h"
#include "ui/controls/char_class.h"
#include "ui/form/table_form.h"
#include "ui/msgbox/msgbox.h"
#include "ui/screen/keys.h"
#include "ui/screen/platform.h"

namespace {

int quits = 0;
void count_quit() {
  ++quits;
}

struct InterruptCase {
  const char* name;
  const char* typed;  // before Ctrl-C
  uint16_t answer;    // to the question, 0 when none is expected
  bool quit;
  int form_result;
  const char* value;
};

TEST(FormInterrupt, AsksOnlyWhenSomethingWouldBeLost) {
  const InterruptCase cases[] = {
      {"nothing typed: quits at once", "", 0, true, -1, "old"},
      {"typed, answered Y", "new", 0x1559 /* Y */, true, -1, "new"},
      {"typed, answered y", "new", 0x1579 /* y */, true, -1, "new"},
      {"typed, answered N: the form goes on", "new", 0x314E /* N */, false, 1, "new"},
      {"typed, Esc: the form goes on", "new", kKeyEsc, false, 1, "new"},
  };
  platform_set_quit_handler(count_quit);
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    spy::install();
    char buffer[6] = "old";
    const FieldDescriptor rows[1] = {{2, 0, "A:", 2, 3, buffer, 5, kFldAny, nullptr, nullptr}};
    quits = 0;
    headless_push_text(c.typed);
    headless_push_key(kKeyCtrlC);
    std::vector<std::string> asked;
    bool answered = false;
    spy::state().on_read = [&](int timeout_ms) {
      if (timeout_ms == 0 || answered || headless_pending_keys() > 0) return;
      asked.push_back(spy::snapshot().text(12, 22, 36));
      answered = true;
      if (c.answer != 0) headless_push_key(c.answer);
      headless_push_key(kKeyF10);  // saves when the form went on
    };
    int result = form_run_table(0x07, 0x70, 1, rows, kKeyF10, 0);
    spy::state().on_read = nullptr;
    EXPECT_EQ(quits, c.quit ? 1 : 0);
    EXPECT_EQ(result, c.form_result);
    EXPECT_EQ(std::string(buffer), c.value);
    if (c.answer != 0) {
      ASSERT_FALSE(asked.empty());
      EXPECT_NE(asked.front().find("Quit without saving?  (Y/N)"), std::string::npos)
          << asked.front();
    }
    // The character 3 is never typed into the field.
    EXPECT_EQ(std::strchr(buffer, 3), nullptr);
    EXPECT_EQ(platform_interrupt_check(), nullptr);
  }
  platform_set_quit_handler(nullptr);
}

}  // namespace
