// The message box and its built-in table of MS-DOS error texts.
#include "ui/msgbox/msgbox.h"

#include <cstdio>
#include <cstring>

#include "ui/screen/box.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"

namespace {

// Rows 6 to 12 are the box: the frame takes 6 and 12, text goes on rows 7 to 10, and the footer on
// row 10 or 11.
constexpr int kBoxTop = 6;
constexpr int kBoxBottom = 12;
constexpr int kBoxRows = kBoxBottom - kBoxTop + 1;
// The wider of the two boxes, columns 19 to 60; the narrow one, 1 to 38, needs only 38 of these
// cells per row.
constexpr int kBoxColumns = 42;
constexpr int kBoxStyleDouble = 0;
constexpr int kLineMax = 40;
constexpr int kLastTextRow = 10;
constexpr int kDefaultAttr = 0x70;
constexpr const char* kFooter = "Press any key to continue...";
constexpr const char* kUnknownPrefix = "Unknown Error # ";

// The entry numbered 0 ends the search, so it must stay last; -1 is an ordinary entry that can be
// looked up.
const MessageEntry dos_errors[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Not enough handles"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {15, "Invalid drive"},
    {18, "No files found"},
    {27, "Sector not found"},
    {29, "Write Error"},
    {30, "Read Error"},
    {255, "File too Big"},
    {-1, "DOS Critical Error"},
    {0, nullptr},
};

const MessageEntry* app_table = nullptr;
int message_attr = kDefaultAttr;
// Seven rows of 42 cells at two bytes each, 588 bytes. There is one such area, so only one message
// can be open at a time.
uint8_t save_area[kBoxRows * kBoxColumns * 2];

// Scans in table order, so the first of two entries with the same number wins. The table must not
// be null, and number 0 is never found because it is the end mark.
const char* find_in(const MessageEntry* table, int number) {
  for (const MessageEntry* e = table; e->number != 0; ++e) {
    if (e->number == number) return e->text;
  }
  return nullptr;
}

// Cuts the next line of at most kLineMax characters from *text into `line`
// (kLineMax + 1 bytes). A line feed ends the line and is consumed, also
// when it falls right after a full line, so that a 40-character line ended
// by the text's own line feed is one line.
void cut_line(const char** text, char* line) {
  const char* p = *text;
  int len = 0;
  while (*p != '\0' && *p != '\n' && len < kLineMax) line[len++] = *p++;
  if (*p == '\n') ++p;
  line[len] = '\0';
  *text = p;
}

// Cuts with the same cut_line as write_text, so the count always matches the rows written. An
// empty text counts as one line, "A" with a line feed after it is still one, and 45 characters
// without a line feed are two (40 and 5).
int count_lines(const char* text) {
  int lines = 0;
  char line[kLineMax + 1];
  while (*text != '\0') {
    cut_line(&text, line);
    ++lines;
  }
  return lines == 0 ? 1 : lines;
}

// Writes the lines centred on the screen and returns the footer row.
int write_text(int attr, const char* text) {
  int lines = count_lines(text);
  // One line goes on row 8 with the footer on 10; two lines go on 7 and 9, three on 7 to 9 and
  // four on 7 to 10, with the footer on 11. A fifth line would land on the footer row, so the loop
  // stops before it.
  int row = lines == 1 ? 8 : 7;
  int advance = lines == 2 ? 2 : 1;
  char line[kLineMax + 1];
  while (*text != '\0' && row <= kLastTextRow) {
    cut_line(&text, line);
    scr_put_text(attr, row, scr_centre_col(line), line);
    row += advance;
  }
  return lines == 1 ? 10 : 11;
}

}  // namespace

void msg_set_table(const MessageEntry* table) {
  app_table = table;
}

void msg_set_attr(int attr) {
  message_attr = attr;
}

// An application entry overrides the built-in one of the same number; one whose text is null falls
// through to the built-in table.
const char* msg_lookup(int number) {
  const char* text = app_table != nullptr ? find_in(app_table, number) : nullptr;
  return text != nullptr ? text : find_in(dos_errors, number);
}

void msg_show(int number) {
  scr_video_segment();  // detects the screen on first use
  const int columns = video_state.columns;
  const int left = columns == 80 ? 19 : 1;
  const int right = columns == 80 ? 60 : 38;
  const int attr = message_attr;

  cur_push();
  cur_hide();
  uint8_t state = 0;
  // The later call with the same rectangle, state and buffer puts the screen back, so these
  // arguments must stay identical in both.
  scr_save_restore(attr, kBoxTop, left, kBoxBottom, right, &state, save_area);
  box_draw(attr, kBoxStyleDouble, kBoxTop, left, kBoxBottom, right);

  const char* text = msg_lookup(number);
  // The prefix is 16 characters and the longest int 11, so 28 bytes with the NUL fit.
  char unknown[32];
  if (text == nullptr) {
    std::snprintf(unknown, sizeof unknown, "%s%d", kUnknownPrefix, number);
    text = unknown;
  }
  int footer_row = write_text(attr, text);
  scr_put_text(attr, footer_row, (columns - static_cast<int>(std::strlen(kFooter))) / 2, kFooter);

  kbd_flush();
  // Reading the key is also what presents the box on the display, so all drawing has to be done by
  // now.
  kbd_wait();

  scr_save_restore(attr, kBoxTop, left, kBoxBottom, right, &state, save_area);
  cur_pop();
}

bool msg_ask_yes_no(const char* question) {
  scr_video_segment();
  const int columns = video_state.columns;
  constexpr int top = 10, bottom = 14, width = 36;
  // On 80 columns the window spans 22 to 57, on 40 columns 2 to 37.
  const int left = (columns - width) / 2;
  const int right = left + width - 1;
  static uint8_t save[(bottom - top + 1) * width * 2];

  cur_push();
  cur_hide();
  uint8_t state = 0;
  scr_save_restore(message_attr, top, left, bottom, right, &state, save);
  box_draw(message_attr, kBoxStyleDouble, top, left, bottom, right);
  scr_put_text(message_attr, top + 2, left + (width - static_cast<int>(std::strlen(question))) / 2,
               question);
  kbd_flush();
  bool yes = false;
  for (;;) {
    uint16_t key = kbd_get();
    // Letters are matched by the character byte alone, whatever the scan code; Esc is compared as
    // a whole key code.
    uint8_t ch = key & 0xFF;
    if (ch == 'Y' || ch == 'y') {
      yes = true;
      break;
    }
    if (ch == 'N' || ch == 'n' || key == kKeyEsc) break;
  }
  scr_save_restore(message_attr, top, left, bottom, right, &state, save);
  cur_pop();
  return yes;
}
