// The editor's numbered messages: every problem a screen reports reaches
// the operator as one of these codes, shown in the message box.
#pragma once

#include <cstdint>

#include "ui/msgbox/msgbox.h"

// Message codes, with the screen that shows each.
constexpr int MSG_CREATE_ERROR = 257;         // initialization: a table cannot be created
constexpr int MSG_INDEX_CREATE_ERROR = 258;   // initialization: an index cannot be created
constexpr int MSG_OPEN_FAILURE = 259;         // every screen: its table cannot be opened
constexpr int MSG_UPDATE_ERROR = 260;         // a record cannot be rewritten
constexpr int MSG_ADD_QUESTION_ERROR = 261;   // question editor: add failed
constexpr int MSG_NO_CONFIG_RECORD = 262;     // configuration screen: no record
constexpr int MSG_USERS_EMPTY = 263;          // user editor: no user record
constexpr int MSG_CONFIG_UPDATE_ERROR = 264;  // configuration screen: save failed
constexpr int MSG_USERS_EMPTY_LIST = 265;     // user editor: the list finds no record
// Every screen and initialization: another program holds the table open.
constexpr int MSG_USERFILE_IN_USE = 266;
constexpr int MSG_CONFIG_IN_USE = 267;
constexpr int MSG_QUESTION_IN_USE = 268;
constexpr int MSG_ADVANCED_IN_USE = 269;
constexpr int MSG_CONFIG_OPEN_FAILURE = 301;
constexpr int MSG_QUESTION_TOO_SHORT = 500;  // app_check_question
constexpr int MSG_ANSWER_TOO_SHORT = 501;    // app_check_answer
constexpr int MSG_RETRIES_RANGE = 502;       // app_check_retries
constexpr int MSG_DIFFICULTY_RANGE = 503;    // app_check_difficulty
constexpr int MSG_QUESTION_TOO_LARGE = 600;  // question editor and viewer
constexpr int MSG_QUESTION_READ_ERROR = 601;
constexpr int MSG_QUESTION_NOT_FOUND = 602;
constexpr int MSG_QUESTION_MODIFY_ERROR = 603;
constexpr int MSG_QUESTION_NUMBER_LIMIT = 604;  // question editor: nine-digit stored form
constexpr int MSG_USER_NOT_FOUND = 650;         // user editor
constexpr int MSG_NO_QUESTIONS = 700;           // question viewer

// Attribute of every message the editor shows: bright white on red.
constexpr int APP_MESSAGE_ATTR = 0x4F;

// The message table, ended by an entry whose number is 0.
extern const MessageEntry app_messages[];

// Registers app_messages with the message box; called once at start-up.
void app_register_messages();

// Sets the message box attribute to APP_MESSAGE_ATTR and shows the message
// for code, which waits for a key and puts the screen back.
void app_show_error(int code);

// The message for a tbl_open or tbl_create of `table_name` that has just
// failed: when another program holds that table open (the table layer's
// kTblLocked), the table's own in-use message, so that the operator knows
// to try again once the other program has let go of it; otherwise
// `otherwise`.
int app_table_failure_message(const char* table_name, int otherwise);
