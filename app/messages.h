// The editor's numbered messages: every problem a screen reports reaches
// the operator as one of these codes, shown in the message box.
#pragma once

#include <cstdint>

#include "ui/msgbox/msgbox.h"

// Message codes, with the screen that shows each.
constexpr int kMsgCreateError = 257;        // initialization: a table cannot be created
constexpr int kMsgIndexCreateError = 258;   // initialization: an index cannot be created
constexpr int kMsgOpenFailure = 259;        // every screen: its table cannot be opened
constexpr int kMsgUpdateError = 260;        // a record cannot be rewritten
constexpr int kMsgAddQuestionError = 261;   // question editor: add failed
constexpr int kMsgNoConfigRecord = 262;     // configuration screen: no record
constexpr int kMsgUsersEmpty = 263;         // user editor: no user record
constexpr int kMsgConfigUpdateError = 264;  // configuration screen: save failed
constexpr int kMsgUsersEmptyList = 265;     // user editor: the list finds no record
// Every screen and initialization: another program holds the table open.
constexpr int kMsgUserfileInUse = 266;
constexpr int kMsgConfigInUse = 267;
constexpr int kMsgQuestionInUse = 268;
constexpr int kMsgAdvancedInUse = 269;
// After a failed save or open: what failed, the file and the system's
// reason as the table layer names them (filled in by app_show_file_problem).
constexpr int kMsgFileProblem = 270;
constexpr int kMsgConfigOpenFailure = 301;
constexpr int kMsgQuestionTooShort = 500;  // app_check_question
constexpr int kMsgAnswerTooShort = 501;    // app_check_answer
constexpr int kMsgRetriesRange = 502;      // app_check_retries
constexpr int kMsgDifficultyRange = 503;   // app_check_difficulty
constexpr int kMsgQuestionTooLarge = 600;  // question editor and viewer
constexpr int kMsgQuestionReadError = 601;
constexpr int kMsgQuestionNotFound = 602;
constexpr int kMsgQuestionModifyError = 603;
constexpr int kMsgQuestionNumberLimit = 604;  // question editor: nine-digit stored form
constexpr int kMsgUserNotFound = 650;         // user editor
constexpr int kMsgNoQuestions = 700;          // question viewer

// Attribute of every message the editor shows: bright white on red.
constexpr int kAppMessageAttr = 0x4F;

// The message table, ended by an entry whose number is 0.
extern const MessageEntry app_messages[];

// Registers app_messages with the message box; called once at start-up.
void app_register_messages();

// Sets the message box attribute to kAppMessageAttr and shows the message
// for code, which waits for a key and puts the screen back.
void app_show_error(int code);

// After the message of a failed save or open: when the table layer named
// the file that failed and why (tbl_error_detail), shows that as a message
// of its own (kMsgFileProblem), wrapped to the box's lines; else nothing.
void app_show_file_problem();

// The text of kMsgFileProblem for a detail: a head line, then the detail
// broken at spaces into lines of at most `width` characters, at most
// three of them (the last cut short), every byte outside printable ASCII
// shown as '?'.
void app_file_problem_text(const char* detail, int width, char* out, int out_size);

// The message for a tbl_open or tbl_create of `table_name` that has just
// failed: when another program holds that table open (the table layer's
// kTblLocked), the table's own in-use message, so that the operator knows
// to try again once the other program has let go of it; otherwise
// `otherwise`.
int app_table_failure_message(const char* table_name, int otherwise);
