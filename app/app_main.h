// app/, the editor itself: its entry and main menu, one file per screen,
// the tables' schemas, the messages, help texts and field checks, and the
// moving of records between tables and forms. It is the top layer: it may
// include the toolkit (ui/, through its public headers) and the table
// layer (db/table), never the index engine, the journal or the checker
// below them; only the program entry (main.cpp) includes the terminal
// backend (ui/terminal). Nothing below includes app/; trivia-db (tool/)
// shares its schemas, question rules and record moving. The form
// callbacks (help and field checks) reach what they need through the row
// they are given, its buffer and its context, not through globals.
//
// Results: a function of app/ that reads or writes a table gives the table
// layer's results (kTblDone, kTblFailed, ...), and its callers compare them
// by those names; a call into the toolkit or a callback of the door keeps
// that layer's results; bool answers a question.
//
// The editor's spine: the command line, start-up and the main menu loop.
#pragma once

#include <cstdint>

#include "ui/controls/menu.h"

// Application-wide state, zero at start.
// Set by the Exit entry; the menu loop ends when it is non-zero.
extern uint16_t quit_requested;
// 1 when the first command-line argument is exactly "qinit", else 0; read
// only by the initialization command.
extern uint16_t question_init_allowed;
// The answer typed into the initialization command's YES/NO prompt; "NO"
// at the start of every turn of the menu loop.
extern char confirm_text[4];

// The door's name, shown centred on row 2 above the main menu.
extern const char app_door_title[];

// The main menu's 12 item texts, ended by a null pointer; item i runs
// action i of app_main_menu_action.
constexpr int kMainMenuItemCount = 12;
constexpr int kMainMenuExit = 11;
extern const char* const main_menu_items[kMainMenuItemCount + 1];
// The main menu's record, rebuilt on every turn.
extern Menu main_menu;

// The program entry: reads the command line, registers the message table,
// shows the title screen and runs the main menu until Exit is chosen.
// Returns the program's exit status, 0.
int app_main(int argc, char** argv);

// Sets question_init_allowed from the command line: 1 only when there is a
// first argument and it is "qinit" exactly.
void app_read_command_line(int argc, char** argv);

// One turn of the menu loop up to the choice: confirm_text becomes "NO",
// the screen is cleared to 0x07, the menu rebuilt and drawn under the door
// title and run until an exit key (a key the menu does not use goes to the
// hot letters), and the cursor put at row 19, column 0. Returns the index
// of the highlighted item.
int app_main_menu_choose();
// Runs the action of main menu item `index` (0 to 11) and returns when it
// ends. Item 11, Exit, clears the screen, homes the cursor and sets
// quit_requested.
void app_main_menu_action(int index);
