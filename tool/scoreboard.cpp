/*
 * Turns stored player records into ranked rows for display. rank_players sorts small entries that
 * point back at the caller's records, then walks them once, working out each rank from the row
 * before. Blanks are trimmed only from what is shown; the ordering gets the stored name.
 */
#include "tool/scoreboard.h"

#include <algorithm>

#include "door/player_ranking.h"

namespace {

std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::string shown_name(const PlayerScore& player) {
  std::string alias = trimmed(player.alias);
  return alias.empty() ? trimmed(player.name) : alias;
}

std::vector<RankedPlayer> rank_players(const std::vector<PlayerScore>& players, size_t top) {
  struct Entry {
    PlayerPoints order;
    const PlayerScore* player;
  };
  std::vector<Entry> entries;
  entries.reserve(players.size());
  for (const PlayerScore& p : players)
    entries.push_back({{p.number, p.name, player_points_value(p.points.c_str())}, &p});
  // Being stable, the sort leaves players that compare equal in their input order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return player_ranks_before(a.order, b.order);
  });
  std::vector<RankedPlayer> ranked;
  for (size_t i = 0; i < entries.size() && i < top; ++i) {
    int64_t points = entries[i].order.points;
    // The first row has no predecessor, and ranked.back() on an empty vector would be undefined,
    // so its rank is set directly.
    size_t rank = i == 0 ? 1 : ranked_place(i, points, ranked.back().points, ranked.back().rank);
    ranked.push_back(
        {rank, points, shown_name(*entries[i].player), trimmed(entries[i].player->date)});
  }
  return ranked;
}
