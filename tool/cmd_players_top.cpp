/*
 * Reads the players of the user file into memory, closes the table, then ranks them by points and
 * prints the leading ones as tab-separated lines or one JSON array.
 */
#include <nlohmann/json.hpp>

#include "door/player_ranking.h"
#include "door/text/utf8.h"
#include "tool/command_support.h"
#include "tool/commands.h"

using nlohmann::json;

int run_players_top(int count, bool as_json, Streams io) {
  TableFiles files;
  table_files("userfile", &files);
  Table* table = open_table(files, false, io);
  if (table == nullptr) return 2;
  std::vector<PlayerPoints> players;
  if (read_players(table, "Pts", &players) != kTblDone) {
    std::fprintf(io.err, "trivia-db: userfile: reading failed (%s)\n",
                 table_error_text(tbl_error).c_str());
    tbl_close(table);
    return 2;
  }
  tbl_close(table);
  rank_by_points(&players);
  // A negative count skips the cut and lists everyone, while 0 lists nobody.
  if (count >= 0 && players.size() > size_t(count)) players.resize(size_t(count));
  json top = json::array();
  size_t place = 0;
  for (size_t i = 0; i < players.size(); ++i) {
    const PlayerPoints& p = players[i];
    // Each place is worked out from the previous player's points and place, so the loop must
    // follow the ranked order; the first player has no one before and passes 0.
    place = ranked_place(i, p.points, i > 0 ? players[i - 1].points : 0, place);
    std::string name = cp437_to_utf8(p.name);
    if (as_json) {
      top.push_back({{"rank", place},
                     {"usernum", cp437_to_utf8(p.usernum)},
                     {"username", name},
                     {"points", p.points}});
    } else {
      std::fprintf(io.out, "%zu\t%s\t%s\t%lld\n", place, cp437_to_utf8(p.usernum).c_str(),
                   name.c_str(), static_cast<long long>(p.points));
    }
  }
  if (as_json) std::fprintf(io.out, "%s\n", top.dump(2).c_str());
  return 0;
}
