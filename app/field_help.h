// Help for the fields of the editor's forms, run on F1. Each shows its text
// in the help window (attribute 0x20) with the cursor hidden, then either
// pauses two seconds or waits for a key, closes the window and gives the
// cursor back as it was. The form passes the field's row, which they do
// not need.
#pragma once

struct FieldDescriptor;

// Attribute of the help window's text and frame.
constexpr int kAppHelpAttr = 0x20;

// The help texts, for the form tables and the tests.
extern const char app_help_not_done_text[];
extern const char app_help_retries_text[];
extern const char app_help_question_text[];
extern const char app_help_difficulty_text[];
extern const char app_help_answer_text[];
extern const char app_help_number_prompt_text[];

// "Help Screen - Not done yet" for two seconds; no key is read.
void app_help_not_done(const FieldDescriptor* field);
// The retry limit's range; waits for a key.
void app_help_retries(const FieldDescriptor* field);
// How long a question line may be; waits for a key.
void app_help_question(const FieldDescriptor* field);
// The three difficulty levels; waits for a key.
void app_help_difficulty(const FieldDescriptor* field);
// How long the answer may be; waits for a key.
void app_help_answer(const FieldDescriptor* field);

// F1 at the question number prompts: the keys of the list of questions,
// until a key is pressed.
void app_help_number_prompt();
