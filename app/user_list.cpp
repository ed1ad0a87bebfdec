/*
 * Builds one page of list text in fixed buffers inside the page struct. After the begin call,
 * players are added while there is room; the finish call then appends the instruction line and
 * fills items. Those pointers lead into the page itself, so a copied page would still point at the
 * old one.
 */
#include "app/user_list.h"

#include <cstring>

const char user_list_more_line[] = "ESC to Continue or Enter on Choice";
const char user_list_end_line[] = " --- ESC to Continue or Enter on Choice---";

void user_list_begin(UserListPage* page) {
  std::memset(page, 0, sizeof *page);
}

bool user_list_has_room(const UserListPage* page) {
  return !page->finished && page->record_count < kUserListPageRecords;
}

namespace {

// Appends text to line (holding *length characters), keeping at most
// kUserListLineMax + 1 so that a cut can be told from an exact fit.
void append(char* line, int* length, bool* over, const char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    // Tested only while another character waits: 74 characters fit uncut, a 75th sets over.
    if (*length == kUserListLineMax) {
      *over = true;
      return;
    }
    line[(*length)++] = *text;
  }
}

}  // namespace

bool user_list_add(UserListPage* page, const char* usernum, const char* username,
                   const char* question, const char* points) {
  if (!user_list_has_room(page)) return false;
  int slot = page->record_count;
  char* line = page->lines[slot];
  std::memset(line, 0, sizeof page->lines[slot]);
  int length = 0;
  bool over = false;
  const char* parts[] = {usernum, ", ", username, ", ", question, ", ", points};
  for (const char* part : parts) append(line, &length, &over, part);
  // A cut line is full, so this replaces characters 71 to 73 and leaves the NUL at 74.
  if (over) std::memcpy(line + kUserListLineMax - 3, "...", 3);

  char* key = page->keys[slot];
  std::memset(key, 0, sizeof page->keys[slot]);
  const char* number = usernum != nullptr ? usernum : "";
  size_t number_length = std::strlen(number);
  page->key_cut[slot] = number_length > kUserListKeyMax;
  // Eleven characters fit with their NUL; from twelve on the key stays empty.
  if (!page->key_cut[slot]) std::memcpy(key, number, number_length);
  page->record_count++;
  return true;
}

void user_list_finish(UserListPage* page, bool at_end) {
  if (!page->finished) {
    const char* text = at_end ? user_list_end_line : user_list_more_line;
    std::memset(page->lines[page->record_count], 0, sizeof page->lines[0]);
    std::memcpy(page->lines[page->record_count], text, std::strlen(text));
    page->finished = true;
    page->last = at_end;
  }
  // With 20 players, items 0 to 20 are lines and item 21 is the null.
  for (int i = 0; i <= page->record_count; ++i) page->items[i] = page->lines[i];
  page->items[page->record_count + 1] = nullptr;
}

const char* user_list_key(const UserListPage* page, int line) {
  if (line < 0 || line >= page->record_count || page->key_cut[line]) return nullptr;
  return page->keys[line];
}
