/*
 * Loads players from a table in the order of a named index, turning points text into numbers, and
 * ranks them in memory. The sort compares those numbers, and places are then worked out one by one
 * down the sorted list, since a tie takes its place from the player before.
 */
#include "door/player_ranking.h"

#include <strings.h>

#include <algorithm>
#include <new>

#include "db/table/table.h"

int64_t player_points_value(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ') ++text;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    int digit = *text - '0';
    // Tested before multiplying, so the product cannot overflow; longer numbers stay at INT64_MAX.
    if (value > (INT64_MAX - digit) / 10) return INT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

bool player_ranks_before(const PlayerPoints& a, const PlayerPoints& b) {
  if (a.points != b.points) return a.points > b.points;
  int by_name = strcasecmp(a.name.c_str(), b.name.c_str());
  if (by_name != 0) return by_name < 0;
  // Compared as numbers, so 9 comes before 10.
  return player_points_value(a.usernum.c_str()) < player_points_value(b.usernum.c_str());
}

void rank_by_points(std::vector<PlayerPoints>* players) {
  std::stable_sort(players->begin(), players->end(), player_ranks_before);
}

// Points 90, 70, 70, 50 get places 1, 2, 2, 4: a tie shares a place and the next player skips
// ahead.
size_t ranked_place(size_t index, int64_t points, int64_t previous_points, size_t previous_place) {
  return index > 0 && points == previous_points ? previous_place : index + 1;
}

int read_players(Table* table, const char* index_name, std::vector<PlayerPoints>* players) {
  players->clear();
  TableIndex* index = tbl_index(table, index_name);
  if (index == nullptr) return kTblFailed;
  const char* const* names = tbl_field_names(table);
  int number = -1, name = -1, points = -1, count = 0;
  for (; names[count] != nullptr; ++count) {
    if (strcasecmp(names[count], "usernum") == 0) number = count;
    if (strcasecmp(names[count], "username") == 0) name = count;
    if (strcasecmp(names[count], "points") == 0) points = count;
  }
  std::vector<char*> values;
  std::vector<char> buffer;
  // Containers report a failed allocation by throwing; the read stops
  // there and says so.
  try {
    values.resize(size_t(count) + 1);
    int r = tbl_first(table, index);
    for (; r == kTblDone; r = tbl_next(table, index)) {
      uint16_t size = 0;
      if (tbl_record_size(table, index, &size) != kTblDone) return kTblFailed;
      buffer.resize(size_t(size) + 1);
      if (tbl_read(table, index, values.data(), buffer.data(), int(buffer.size())) != kTblDone)
        return kTblFailed;
      // A field the table lacks, or a null value, reads as empty text, which counts as 0 points.
      auto value = [&](int at) { return at >= 0 && values[size_t(at)] ? values[size_t(at)] : ""; };
      players->push_back({value(number), value(name), player_points_value(value(points))});
    }
    // Only reaching the end is success; after a failure players still holds the records read so
    // far.
    if (r != kTblAtEnd) return kTblFailed;
  } catch (const std::bad_alloc&) {
    tbl_error = kTblNoMemory;
    return kTblFailed;
  }
  return kTblDone;
}
