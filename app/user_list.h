// One page of the user editor's player list: up to twenty lines of
// "usernum, username, question, points" in the order of index "Number",
// the number of each listed player kept as the key to find it again, and
// the instruction line that ends the page.
#pragma once

constexpr int kUserListPageRecords = 20;
// Most characters of a line; a longer line ends in "..." so that the
// operator sees it was cut.
constexpr int kUserListLineMax = 74;
// Most characters of a player number kept as a key.
constexpr int kUserListKeyMax = 11;

extern const char user_list_more_line[];  // ends a full page
extern const char user_list_end_line[];   // ends the page that reaches the end

struct UserListPage {
  char lines[kUserListPageRecords + 1][kUserListLineMax + 1];
  char keys[kUserListPageRecords][kUserListKeyMax + 1];
  // Set for a player whose number is longer than a key holds: that line
  // cannot be chosen, since a cut number would find another player.
  bool key_cut[kUserListPageRecords];
  const char* items[kUserListPageRecords + 2];  // the lines, then null
  int record_count;                             // player lines on the page
  bool last;                                    // the page reaches the end of the file
  bool finished;                                // the instruction line has been added
};

// Starts an empty page.
void user_list_begin(UserListPage* page);

// True while the page has room for another player line.
bool user_list_has_room(const UserListPage* page);

// Adds the line of one player (null values count as empty). Returns false,
// adding nothing, when the page is full or finished.
bool user_list_add(UserListPage* page, const char* usernum, const char* username,
                   const char* question, const char* points);

// Ends the page: `at_end` when no player follows the last one listed (the
// end line), otherwise the line of a full page. Sets `items`.
void user_list_finish(UserListPage* page, bool at_end);

// The key of the player on line `line`, or null when that line is not a
// player that can be chosen (an instruction line, a cut number, out of
// range).
const char* user_list_key(const UserListPage* page, int line);
