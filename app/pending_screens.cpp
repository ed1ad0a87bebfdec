// Screens that are not written yet. Each returns at once, so its main menu
// entry goes straight back to the menu. Each function is removed from this
// file when its real screen is added.
#include "app/app_main.h"
#include "app/screens.h"

// Replaced when the user record editor is added.
void app_user_editor() {}

// Replaced when the question editor is added.
void app_question_editor(const char*, QuestionMode) {}

// Replaced when the question viewer is added.
void app_question_viewer(const char*) {}
