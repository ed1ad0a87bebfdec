// The players in the orders the door and its SysOp rank them: by points,
// highest first, and by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Table;

// One player as a ranking needs it.
struct PlayerPoints {
  std::string usernum;
  std::string name;
  int64_t points;  // the stored text read as a whole number; 0 for none
};

// The points a stored text stands for: leading blanks and digits, anything
// else ending it; empty or no digits 0. Saturates at INT64_MAX.
int64_t player_points_value(const char* text);

// The order of the ranking: highest points first; equal points by name
// (letter case ignored), then by number, so that the order is the same at
// every run. True when a ranks before b.
bool player_ranks_before(const PlayerPoints& a, const PlayerPoints& b);

// Sorts the players in the order of player_ranks_before.
void rank_by_points(std::vector<PlayerPoints>* players);

// The place (1-based) of the player at `index` of a ranked list, given the
// points and place of the one before it: equal points share the place of
// the first of them ("1, 2, 2, 4").
size_t ranked_place(size_t index, int64_t points, int64_t previous_points, size_t previous_place);

// Reads every player of the open userfile `table` in the order of its
// index `index_name` ("Pts" or "Name"). kTblDone, or kTblFailed with
// tbl_error (kTblNoMemory when they do not fit in memory).
int read_players(Table* table, const char* index_name, std::vector<PlayerPoints>* players);
