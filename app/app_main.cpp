// The program entry and the main menu loop.
#include "app/app_main.h"

#include <cstring>

#include "app/messages.h"
#include "app/screen_text.h"
#include "app/screens.h"
#include "ui/screen/cursor.h"
#include "ui/screen/screen.h"

// The flag stays non-zero once set, because nothing here clears it again.
uint16_t quit_requested;
uint16_t question_init_allowed;
char confirm_text[4];

const char app_door_title[] = "Zentharo Trivia Door";

const char* const main_menu_items[kMainMenuItemCount + 1] = {
    "I)nitialize DATA Files",
    "S)ysOp Game Configuration",
    "U)ser Information - Modify",
    "Q)uestions DB - Modify",
    "Q)uestions DB - Add",
    "Q)uestions DB - View",
    "A)dvanced DB - Modify",
    "A)dvanced DB - Add",
    "A)dvanced DB - View",
    "L)ibrary - Modify/Add Info",
    "C)atalog of Products",
    "E)xit to DOS - QUIT Program",
    nullptr,
};

Menu main_menu;

namespace {

// Blanks the whole screen in 0x07, whatever its size.
void clear_whole_screen() {
  // The far corner is inclusive, so the counts are reduced by one: a screen of 25 rows and 80
  // columns is cleared up to row 24, column 79.
  scr_video_segment();
  scr_clear(0x07, 0, 0, video_state.rows - 1, video_state.columns - 1);
}

// The Exit entry: the console's clear screen (blank in 0x07, cursor home).
void exit_program() {
  clear_whole_screen();
  cur_move(0, 0);
  quit_requested = 1;
}

// The action table holds functions without parameters, so this and the next four functions each
// fix the bank name and, for the editor, the mode.
void modify_questions() {
  app_question_editor("question", kQuestionModify);
}
void add_questions() {
  app_question_editor("question", kQuestionAdd);
}
void view_questions() {
  app_question_viewer("question");
}
void modify_advanced() {
  app_question_editor("advanced", kQuestionModify);
}
void add_advanced() {
  app_question_editor("advanced", kQuestionAdd);
}
void view_advanced() {
  app_question_viewer("advanced");
}

// The action of each main menu item, in item order.
void (*const kActions[kMainMenuItemCount])() = {
    app_initialize_files, app_configuration_screen, app_user_editor,    modify_questions,
    add_questions,        view_questions,           modify_advanced,    add_advanced,
    view_advanced,        app_not_available_screen, app_catalog_screen, exit_program,
};

}  // namespace

void app_read_command_line(int argc, char** argv) {
  // The count and the pointer are tested before the text is read. Case and position matter:
  // "QINIT", or "qinit" as a second argument, gives 0.
  question_init_allowed = (argc > 1 && argv[1] != nullptr && strcmp(argv[1], "qinit") == 0) ? 1 : 0;
}

int app_main_menu_choose() {
  // Three bytes are the two letters and their NUL; the array's fourth byte leaves room for a
  // three-letter answer such as "YES".
  memcpy(confirm_text, "NO", 3);
  clear_whole_screen();

  menu_handle(kMenuOpInit, &main_menu);
  main_menu.normal_attr = 0x17;
  main_menu.select_attr = 0x1F;
  main_menu.top = 5;
  main_menu.left = 25;
  main_menu.bottom = 19;
  main_menu.right = 55;
  main_menu.items = main_menu_items;
  main_menu.marks = nullptr;
  main_menu.title = "Your Choice ??";
  main_menu.title_attr = 0xFE;

  app_put_centred(0x0F, 2, app_door_title);
  menu_handle(kMenuOpDraw, &main_menu);
  for (;;) {
    // Only an exit key ends the loop. The result of the hot letter call is not used, so a hot
    // letter cannot leave the menu by itself; the menu is simply run again.
    int result = menu_handle(kMenuOpRun, &main_menu);
    if (result == kCtlExitKey) break;
    if (result == kCtlUnusedKey) menu_hot_letter(&main_menu);
  }
  cur_move(19, 0);
  // Which exit key was pressed is not passed on, so each of them chooses the highlighted item.
  return main_menu.current;
}

void app_main_menu_action(int index) {
  // An index outside 0 to 11 does nothing, and the caller's loop then shows the menu again. The
  // table must keep the order of main_menu_items: index 3 is the item "Q)uestions DB - Modify" and
  // runs modify_questions.
  if (index >= 0 && index < kMainMenuItemCount) kActions[index]();
}

// The command line is read first because the initialization action depends on its flag, and the
// messages are registered before a screen can need one. In the loop the choice is made first, as
// the argument of the action, and the quit flag is tested again only after that action has
// returned.
int app_main(int argc, char** argv) {
  app_read_command_line(argc, argv);
  app_register_messages();
  app_title_screen();
  while (quit_requested == 0) app_main_menu_action(app_main_menu_choose());
  return 0;
}
