// The title screen shown at start-up and the two information screens of
// the main menu: each shows fixed text in a window until a key is pressed.
#include <string_view>

#include "app/screen_text.h"
#include "app/screens.h"
#include "app/support_line.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/screen.h"
#include "ui/window/window.h"

// Checked at compile time, so a changed name or telephone number that alters the length stops the
// build here.
static_assert(std::string_view(kSupportLine).size() == 25, "the support line is 25 characters");

namespace {

constexpr int kScreenAttr = 0x07;
// Shared by the title and not-available windows; the catalog passes a shorter set of its own.
constexpr int kEditorWindowFlags = kWinSave | kWinStyle | kWinExplode | kWinImplode | kWinShadow;
constexpr int kEditorStyle = 3;

void clear_screen() {
  scr_clear(kScreenAttr, 0, 0, 24, 79);
}

// Right-justified so that the line ends two columns inside the right border.
void right_aligned(Window* w, int row, const char* text) {
  win_print(w, row, w->inner_width - 2, w->inner_width, kWinRight, text);
}

void left_aligned(Window* w, int row, int col, const char* text) {
  win_print(w, row, col, w->inner_width, kWinLeft, text);
}

// The maker's door programs, aligned under the catalog's heading.
const char* const catalog_heading =
    "               Door Name               CURRENT Version    Price";
// The columns are made with blanks inside the texts, so a new row must be padded to line up with
// the heading by hand.
const char* const catalog_rows[] = {
    "    Zentharo Trivia Door (t)(s)            3.02 *         $25.00",
    "    Zentharo Trivia Editor (s)             3.02 *         $10.00",
    "    Zentharo Sports Trivia (t)             1.40           $20.00",
    "    Zentharo Word Hunt                     2.11           $15.00",
    "    Zentharo Star Traders (s)              4.05           $30.00",
    "    Zentharo Casino Nights                 1.22 *         $20.00",
    "    Zentharo Lottery Door                  1.07           $12.00",
    "    Zentharo Dungeon Quest (s)             0.90             --",
    "    Zentharo Bulletin Poll                 0.35             --",
};
constexpr int kCatalogRuleLength = 65;

}  // namespace

// The cursor is hidden before anything is drawn and made normal only after the window is closed,
// so it does not show while the title waits for a key. The other two screens leave the cursor
// alone.
void app_title_screen() {
  cur_hide();
  clear_screen();
  Window w;
  win_define(&w, 0x17, kEditorWindowFlags, 3, 10, 19, 73, kEditorStyle, 0x74, " TRIVIA EDITOR ");
  win_open(&w);
  app_window_centred(&w, 1, "Zentharo Trivia Door");
  // The trailing blanks are part of the justified text, so the words stand well left of the right
  // edge instead of against it.
  right_aligned(&w, 9, "Support BBS:             ");
  right_aligned(&w, 10, kSupportLine);
  app_window_centred(&w, 14, "<<< Press any Key >>>");
  kbd_wait();
  win_close(&w);
  cur_normal();
}

// The main menu runs this for its Library item. The window takes the same rectangle as the
// title's, rows 3 to 19 and columns 10 to 73.
void app_not_available_screen() {
  clear_screen();
  Window w;
  win_define(&w, 0x4F, kEditorWindowFlags, 3, 10, 19, 73, kEditorStyle, 0xDF, " SORRY!! ");
  win_open(&w);
  app_window_centred(&w, 3, "This Function is not TOTALLY complete");
  app_window_centred(&w, 4, "or has simply NOT been made available");
  app_window_centred(&w, 5, "for this release.  Not all functions");
  app_window_centred(&w, 10, "Watch for the RELEASE Program SOON!");
  app_window_centred(&w, 11, "Programs will be updated frequently.");
  app_window_centred(&w, 13, "- Press any key to continue -");
  kbd_wait();
  win_close(&w);
}

void app_catalog_screen() {
  clear_screen();
  Window w;
  // This window is larger than the other two, rows 1 to 23 and columns 5 to 75, and opens without
  // the explode, implode and shadow flags.
  win_define(&w, 0x1E, kWinSave | kWinStyle, 1, 5, 23, 75, kEditorStyle, 0xCF, " CATALOG ");
  win_open(&w);
  left_aligned(&w, 1, 0, catalog_heading);
  char rule[kCatalogRuleLength + 1];
  // 0xC4 is the horizontal line character of code page 437. It is above 127, so the cast makes the
  // conversion to a possibly signed char explicit.
  for (int i = 0; i < kCatalogRuleLength; ++i) rule[i] = static_cast<char>(0xC4);
  // The array is one byte longer than the rule to hold this NUL, which the printing needs to find
  // the end.
  rule[kCatalogRuleLength] = '\0';
  left_aligned(&w, 2, 2, rule);
  // The products start below the heading in row 1 and the rule in row 2. Nine of them fill rows 3
  // to 11, which leaves row 12 free before the notes at row 13; with more than ten, the list would
  // run into those notes.
  int row = 3;
  for (const char* product : catalog_rows) left_aligned(&w, row++, 0, product);
  app_window_centred(&w, 13, "Price (--) indicates currently being designed");
  app_window_centred(&w, 14, "(*) = Version currently being updated.");
  app_window_centred(&w, 15, "(t) = Trivia Door   (s) = Stand Alone Available");
  right_aligned(&w, 17, "Support BBS:                   ");
  right_aligned(&w, 18, kSupportLine);
  app_window_centred(&w, 20, "<<< Press any Key >>>");
  kbd_wait();
  win_close(&w);
}
