// The door's scoreboard as the bulletin and the web site show it: the
// players in the door's ranking (door/player_ranking.h), each with the
// rank, name and date a caller reads. Plain records and pure functions;
// the texts are the stored code page 437 bytes, converted by whoever shows
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/decimal.h"

// The door's title, at the top of what is shown about it.
inline constexpr const char* kDoorTitle = "Zentharo Trivia Door";

// One player record, with the fields a scoreboard shows.
struct PlayerScore {
  std::string number;  // usernum
  std::string name;    // username
  std::string alias;
  std::string points;  // as stored: decimal text
  std::string date;    // date last on, as stored ("11/10/92")
};

// A player's place on the scoreboard.
struct RankedPlayer {
  size_t rank = 0;  // 1-based; players with equal points share one
  int64_t points = 0;
  std::string shown;  // alias, or the name when the alias is blank
  std::string date;
};

// The name a scoreboard shows for a player: the alias without its
// surrounding blanks, or the name when the alias is blank.
std::string shown_name(const PlayerScore& player);

// The first `top` players in the door's ranking (most points first; equal
// points by name, letter case ignored, then by number); equal points share
// the rank of the first of them ("1, 2, 2, 4").
std::vector<RankedPlayer> rank_players(const std::vector<PlayerScore>& players, size_t top);
