/*
 * Shows the F1 help of the editor's forms and prompts. Each public function only picks a text and
 * the way it ends; show_help does the rest, keeping the cursor's state around the window and
 * blocking until the pause or the key is over.
 */
#include "app/field_help.h"

#include "ui/help/help.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/sound/sound.h"

const char app_help_not_done_text[] = "Help Screen - Not done yet";
const char app_help_retries_text[] =
    "How many times does a user get\nto answer the question\n\nValid values are 1 to 20\n\n"
    "- Press any key -";
const char app_help_question_text[] =
    "You may enter up to 60 characters\nper line 5 line max\n\n- Press any key -";
const char app_help_difficulty_text[] =
    "Difficulty Level:\n1 = HARD\n2 = Medium\n3 = Easy\n- Press any key -";
const char app_help_answer_text[] =
    "You may enter up to 60 characters\nper line 1 line max\n\n- Press any key -";
const char app_help_number_prompt_text[] =
    "F2 = List of the questions\nIn the list: F3 or / = Search by words\n\n- Press any key -";

namespace {

// How a help text is taken down again.
enum class HelpEnd { pause, key };

// Hundredths of a second that the "not done" notice stays up.
constexpr unsigned kNoticePause = 200;

// The steps undo each other in reverse order: the cursor is saved before it is hidden, so that the
// pop at the end brings back the state the form had.
void show_help(const char* text, HelpEnd end) {
  cur_push();
  cur_hide();
  help_show(kAppHelpAttr, text);
  if (end == HelpEnd::pause) {
    snd_delay(kNoticePause);
  } else {
    // The key only ends the help; its value is dropped and does not reach the form.
    kbd_wait();
  }
  help_close();
  cur_pop();
}

}  // namespace

void app_help_not_done(const FieldDescriptor*) {
  show_help(app_help_not_done_text, HelpEnd::pause);
}

void app_help_retries(const FieldDescriptor*) {
  show_help(app_help_retries_text, HelpEnd::key);
}

void app_help_question(const FieldDescriptor*) {
  show_help(app_help_question_text, HelpEnd::key);
}

void app_help_difficulty(const FieldDescriptor*) {
  show_help(app_help_difficulty_text, HelpEnd::key);
}

void app_help_answer(const FieldDescriptor*) {
  show_help(app_help_answer_text, HelpEnd::key);
}

// Takes no row because it serves a prompt, not a field of a form table.
void app_help_number_prompt() {
  show_help(app_help_number_prompt_text, HelpEnd::key);
}
