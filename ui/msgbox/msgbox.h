// The message box: one numbered message in a double-framed box in the
// middle of the screen, shown until a key is pressed; the screen and the
// cursor are put back exactly as they were.
//
// Texts come from the application's table, registered once, then from a
// built-in table of MS-DOS error codes; any other number is shown as
// "Unknown Error # " and the number.
//
// A ui layer over ui/screen only (cells, boxes, cursor, keyboard); the
// application hands it its texts and it knows nothing of the database.
#pragma once

#include <cstdint>

// One numbered message. A table is an array of entries ended by an entry
// whose number is 0. A line feed in a text breaks the line.
struct MessageEntry {
  int16_t number;
  const char* text;
};

// Registers the application's message table, searched before the built-in
// one; null removes it. The table must live as long as it is registered.
void msg_set_table(const MessageEntry* table);

// Sets the attribute of the frame, interior, text and footer (0x70 until
// called).
void msg_set_attr(int attr);

// The text registered for `number` in the application's table or else the
// built-in one; null when neither holds it.
const char* msg_lookup(int number);

// Shows the message for `number` on rows 6-12 (columns 19-60 on an
// 80-column screen, else 1-38) with the footer "Press any key to
// continue...", discards waiting keys, waits for one key and discards it,
// then restores the screen under the box and the cursor. At most four
// lines of 40 characters are shown.
void msg_show(int number);

// Asks a yes-or-no question (one line of at most 32 characters) in a small
// window of the message attribute, centred on the screen, and puts the
// screen back. Y answers yes; N and Esc answer no; other keys are ignored.
bool msg_ask_yes_no(const char* question);
