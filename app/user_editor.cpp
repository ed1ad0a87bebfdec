// The user record editor: one existing player record of `userfile`,
// chosen by its number or from a paged list, edited in a form and saved
// with F10. Players are never added or removed here.
#include <cstring>
#include <iterator>
#include <vector>

#include "app/app_main.h"
#include "app/field_checks.h"
#include "app/field_help.h"
#include "app/field_table.h"
#include "app/messages.h"
#include "app/record_edit.h"
#include "app/screen_text.h"
#include "app/screens.h"
#include "app/user_list.h"
#include "db/table/table.h"
#include "door/decimal.h"
#include "door/player_ranking.h"
#include "door/schema.h"
#include "ui/controls/char_class.h"
#include "ui/controls/list.h"
#include "ui/form/table_form.h"
#include "ui/help/help.h"
#include "ui/prompt/prompt.h"
#include "ui/screen/cursor.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/keys.h"
#include "ui/screen/screen.h"
#include "ui/window/window.h"

namespace {

constexpr int16_t kLabelCol = 15;
constexpr int16_t kInputCol = 31;

// A field of the record with its label and input area on one row, the
// not-done help and no check; its length and characters are the door's.
constexpr ScreenField field(const char* name, int16_t row, const char* label) {
  return screen_rule_field(field_rule(kUserfileFieldRules, name), row, kLabelCol, label, kInputCol,
                           app_help_not_done, app_check_accept);
}

// The record's twelve fields.
constexpr ScreenField kUserFields[] = {
    field("usernum", 7, "   User Number:"),
    field("username", 8, "     User Name:"),
    field("points", 10, "        Points:"),
    field("alias", 11, "         Alias:"),
    field("prompt", 12, "Command Prompt:"),
    field("xpertmode", 13, "    Xpert Mode:"),
    field("hint", 14, "          Hint:"),
    field("letter", 15, "        Letter:"),
    field("question", 16, "    Question #:"),
    field("xpertquest", 17, " Adv Question#:"),
    field("libnum", 18, "  Library Card:"),
    field("date", 19, "  Last Date On:           (example: 11/10/92)"),
};

// The edit buffers (each one byte longer than its field), form rows and
// edit rows of the table above.
ScreenForm<std::size(kUserFields), screen_buffer_bytes(kUserFields)> user_screen(kUserFields);
constexpr int kUserFieldCount = decltype(user_screen)::kCount;

constexpr uint16_t list_exit_keys[] = {kKeyEsc, kKeyEnter, kKeyF1, kKeyF2, 0};

// The orders of the player list, each with the title of its frame; F2 in
// the list goes on to the next.
enum PlayerOrder { kOrderNumber, kOrderPoints, kOrderName, kOrderCount };
constexpr const char* list_titles[kOrderCount] = {
    "[ User Records:  Number, Name, Question #, Points ]",
    "[ User Records by Points:  Number, Name, Question #, Points ]",
    "[ User Records by Name:  Number, Name, Question #, Points ]"};
const char list_help_text[] =
    "F2 = List by Number, by Points\n     (highest first) or by Name\n\n- Press any key -";

// One visit of the editor: userfile open along index "Number", the list
// page shown last, and the list's order. In the order by points or by
// name, `ranked` holds every player in that order and `next` the first
// one of the next page.
struct UserVisit : RecordEdit {
  UserListPage page;
  PlayerOrder order = kOrderNumber;
  std::vector<PlayerPoints> ranked;
  size_t next = 0;
};

// How a run of the list ended.
enum class PageEnd { kPicked, kEsc, kOrder };

// Entry screen and prompt. Returns the typed text in `answer`.
void ask_number(char* answer, int size) {
  scr_clear(0x07, 0, 0, 24, 79);
  win_frame(0x1F, 0, 3, 9, 20, 70, 1, 1, 0);
  app_put_centred(0x1F, 5, app_door_title);
  scr_put_text(0x17, 8, 17, "Enter User Record Number:");
  scr_put_text(0x17, 16, 15, "Information: This is provided to update/modify");
  scr_put_text(0x17, 17, 15, "             user information.  NOT to add users.");
  std::memset(answer, 0, static_cast<size_t>(size));
  std::memcpy(answer, "00000000", 8);
  fld_prompt_box(0x17, "0 for LIST", 0x47, 8, kFldAny, answer);
  cur_hide();
}

// Adds the line of the player the index rests on to the page. False after
// showing the message of a failed read.
bool add_current(UserVisit* visit) {
  if (record_read_current(visit->table, visit->index, &visit->record) != kTblDone) {
    app_show_error(kMsgUsersEmptyList);
    return false;
  }
  const RecordCopy& r = visit->record;
  user_list_add(&visit->page, record_value(&r, "usernum"), record_value(&r, "username"),
                record_value(&r, "question"), record_value(&r, "points"));
  record_release(&visit->record);
  return true;
}

// Clears the screen and fills the page from the record the index rests on
// (`positioned`) or from the one after it. Returns false after showing the message of a failure.
bool fill_page(UserVisit* visit, bool positioned) {
  scr_clear(0x07, 0, 0, 24, 79);
  user_list_begin(&visit->page);
  bool step = !positioned;
  while (user_list_has_room(&visit->page)) {
    if (step) {
      int result = tbl_next(visit->table, visit->index);
      if (result == kTblAtEnd) {
        user_list_finish(&visit->page, true);
        return true;
      }
      if (result != kTblDone) {
        app_show_error(kMsgUsersEmptyList);
        return false;
      }
    }
    step = true;
    if (!add_current(visit)) return false;
  }
  user_list_finish(&visit->page, false);
  return true;
}

// The page of `ranked` from `next` on, read through index "Number".
bool fill_ranked_page(UserVisit* visit) {
  scr_clear(0x07, 0, 0, 24, 79);
  user_list_begin(&visit->page);
  while (user_list_has_room(&visit->page) && visit->next < visit->ranked.size()) {
    const char* key[] = {visit->ranked[visit->next].usernum.c_str(), nullptr};
    if (tbl_find(visit->table, visit->index, key) != kTblFound) {
      app_show_error(kMsgUsersEmptyList);
      return false;
    }
    if (!add_current(visit)) return false;
    ++visit->next;
  }
  user_list_finish(&visit->page, visit->next == visit->ranked.size());
  return true;
}

// Goes on to the next order and to the start of the list in it. False
// after showing the message of a failure.
bool next_order(UserVisit* visit) {
  visit->order = static_cast<PlayerOrder>((visit->order + 1) % kOrderCount);
  visit->ranked.clear();
  visit->next = 0;
  if (visit->order == kOrderNumber) {
    if (tbl_first(visit->table, visit->index) == kTblDone) return true;
    app_show_error(kMsgUsersEmpty);
    return false;
  }
  const char* index_name = visit->order == kOrderPoints ? "Pts" : "Name";
  if (read_players(visit->table, index_name, &visit->ranked) != kTblDone) {
    app_show_error(kMsgUsersEmptyList);
    return false;
  }
  if (visit->order == kOrderPoints) rank_by_points(&visit->ranked);
  return true;
}

// Shows the page and runs the list until Esc, F2 or Enter on a player
// (its key in *chosen).
PageEnd run_page(UserListPage* page, PlayerOrder order, const char** chosen) {
  ListBox list;
  list_handle(kCtlOpInit, &list);
  list.normal_attr = 0x4F;
  list.top = 2;
  list.left = 4;
  list.bottom = 15;
  list.right = 75;
  list.box_style = 0;
  list.bar_attr = 0x4E;
  list.items = page->items;
  list.title = list_titles[order];
  list.title_attr = 0x5F;
  list.exit_keys = list_exit_keys;
  list_handle(kCtlOpDraw, &list);
  app_put_centred(0x0F, 17, "Press ENTER on Choice (or) ESC to Continue");
  app_put_centred(0x0F, 20, app_door_title);
  for (;;) {
    int result = list_handle(kCtlOpRun, &list);
    if (result == kCtlUnusedKey) list_hot_letter(&list);
    if (result != kCtlExitKey) continue;
    if (list.last_key == kKeyEsc) return PageEnd::kEsc;
    if (list.last_key == kKeyF2) return PageEnd::kOrder;
    if (list.last_key == kKeyF1) {
      cur_push();
      help_show(kAppHelpAttr, list_help_text);
      kbd_wait();
      help_close();
      cur_pop();
      continue;
    }
    // Enter on an instruction line (or on a player whose number cannot be
    // looked up again) chooses nothing: the list goes on.
    *chosen = user_list_key(page, list.current);
    if (*chosen != nullptr) return PageEnd::kPicked;
  }
}

// Positions the index on the player to edit. False when the editor ends
// (after its message, or after Esc on the last page).
bool choose_player(UserVisit* visit) {
  char answer[12];
  ask_number(answer, sizeof answer);
  if (decimal_value(answer) != 0) {
    const char* key[] = {answer, nullptr};
    if (tbl_find(visit->table, visit->index, key) != kTblFound) {
      app_show_error(kMsgUserNotFound);
      return false;
    }
    return true;
  }
  bool positioned = true;  // on the first record since the start
  for (;;) {
    bool filled =
        visit->order == kOrderNumber ? fill_page(visit, positioned) : fill_ranked_page(visit);
    if (!filled) return false;
    positioned = false;
    const char* chosen = nullptr;
    PageEnd end = run_page(&visit->page, visit->order, &chosen);
    if (end == PageEnd::kOrder) {
      if (!next_order(visit)) return false;
      positioned = true;  // a new order starts at its first player
      continue;
    }
    if (end == PageEnd::kEsc) {
      if (visit->page.last) return false;
      continue;
    }
    if (tbl_first(visit->table, visit->index) != kTblDone) {
      app_show_error(kMsgUsersEmpty);
      return false;
    }
    const char* key[] = {chosen, nullptr};
    if (tbl_find(visit->table, visit->index, key) != kTblFound) {
      app_show_error(kMsgUserNotFound);
      return false;
    }
    return true;
  }
}

// Edits the record the index rests on and saves it on F10.
void edit_player(UserVisit* visit) {
  cur_normal();
  if (record_read_current(visit->table, visit->index, &visit->record) != kTblDone) {
    app_show_error(kMsgUserNotFound);
    return;
  }
  const RecordCopy& r = visit->record;
  edit_load(user_screen.edit, kUserFieldCount, r.field_names, r.values);
  scr_clear(0x17, 0, 0, 24, 79);
  app_put_centred(0x1F, 2, "User Record Update Screen");
  app_put_centred(0x1F, 4, "F1 = Help   ESC = Exit");
  app_put_centred(0x1F, 5, "F10 = Save & Exit");
  if (form_run_table(0x17, 0x5A, kUserFieldCount, user_screen.form, kKeyF10, kKeyF1) != 1) return;
  if (edit_update(visit->table, visit->index, user_screen.edit, kUserFieldCount, &r) != kTblDone) {
    app_show_error(kMsgUpdateError);
    app_show_file_problem();
  }
}

void run_user_editor(UserVisit* visit) {
  int first = tbl_first(visit->table, visit->index);
  if (first != kTblDone) {
    app_show_error(kMsgUsersEmpty);
    return;
  }
  if (choose_player(visit)) edit_player(visit);
}

}  // namespace

void app_user_editor() {
  edit_clear(user_screen.edit, kUserFieldCount);
  UserVisit visit;
  record_edit_run(
      &visit, userfile_schema.name, "Number", kMsgOpenFailure,
      [](RecordEdit*, void* context) { run_user_editor(static_cast<UserVisit*>(context)); },
      &visit);
}
