// The editor's screens: one function per main menu entry. Each opens the
// tables it needs on entry and closes them on every way out.
#pragma once

void app_title_screen();
void app_not_available_screen();
void app_catalog_screen();
void app_initialize_files();
void app_configuration_screen();
void app_user_editor();

enum QuestionMode { kQuestionModify = 0, kQuestionAdd = 1 };
// table_name is "question" or "advanced".
void app_question_editor(const char* table_name, QuestionMode mode);
void app_question_viewer(const char* table_name);
