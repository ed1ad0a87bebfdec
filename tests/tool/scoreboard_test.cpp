// The scoreboard (the ranks and names of players in the door's ranking),
// the escaping of the web pages, and the bounds of the bulletin, on plain
// records.
#include "tool/scoreboard.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tool/bulletin.h"
#include "tool/html_text.h"

namespace {

std::vector<std::string> shown(const std::vector<RankedPlayer>& ranked) {
  std::vector<std::string> out;
  for (const RankedPlayer& p : ranked) out.push_back(std::to_string(p.rank) + " " + p.shown);
  return out;
}

TEST(RankPlayersTest, OrdersByPointsAsNumbersAndSharesRanksOfEqualPoints) {
  std::vector<PlayerScore> players = {
      {"1", "Ada", "", "900", ""},      {"2", "Bram", "zed", "1200", ""},
      {"3", "Cleo", "  ", "12000", ""}, {"4", "Dax", "Ace", "900", ""},
      {"5", "Eve", "", "900", ""},      {"6", "Finn", "", "", ""},
      {"7", "ada", "", "900", ""},
  };
  // Text order would put 900 first and 12000 before 1200; equal points go
  // by the player's name (not the alias shown), letter case ignored, then
  // by number.
  EXPECT_EQ(
      shown(rank_players(players, 50)),
      (std::vector<std::string>{"1 Cleo", "2 zed", "3 Ada", "3 ada", "3 Ace", "3 Eve", "7 Finn"}));
  EXPECT_EQ(shown(rank_players(players, 4)),
            (std::vector<std::string>{"1 Cleo", "2 zed", "3 Ada", "3 ada"}));
  EXPECT_TRUE(rank_players({}, 10).empty());
}

TEST(HtmlTextTest, EscapesEveryCharacterThatCouldOpenMarkupOrEndAnAttribute) {
  EXPECT_EQ(html_escaped("<script>alert('x')</script>"),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;");
  EXPECT_EQ(html_escaped("a \"b\" & c"), "a &quot;b&quot; &amp; c");
  EXPECT_EQ(html_escaped("&amp;"), "&amp;amp;");
  // From the code page: e acute (0x82), the smiley (0x01), a box corner.
  EXPECT_EQ(html_of_stored("Caf\x82 \x01 \xC9<"), "Caf\xC3\xA9 \xE2\x98\xBA \xE2\x95\x94&lt;");
}

// The visible columns of a bulletin line: its bytes less the escape
// sequences and the line end.
size_t visible_columns(const std::string& line) {
  return std::regex_replace(line, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "").size();
}

TEST(BulletinBoundsTest, TheLongestBulletinFitsTwentyFourRowsOfFewerThanEightyColumns) {
  std::vector<RankedPlayer> players;
  for (size_t i = 1; i <= 30; ++i)
    players.push_back({i, 9999999999ull, std::string(40, 'W'), "12/31/99XYZ"});
  for (BulletinFormat format : {BulletinFormat::kAnsi, BulletinFormat::kAscii}) {
    std::string text = bulletin_text(std::string(60, 'B'), players, format);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    EXPECT_EQ(lines.size(), 24u);
    for (const std::string& line : lines) EXPECT_EQ(visible_columns(line), 79u) << line;
  }
}

TEST(BulletinBoundsTest, NoStoredByteActsOnATerminalAndAsciiStaysAscii) {
  std::string every_byte;
  for (int c = 1; c < 256; ++c) every_byte.push_back(char(c));
  std::vector<RankedPlayer> players;
  for (size_t at = 0; at < every_byte.size(); at += 30)
    players.push_back({players.size() + 1, 1, every_byte.substr(at, 30), every_byte.substr(at, 8)});
  std::string ansi = bulletin_text(every_byte.substr(0, 29), players, BulletinFormat::kAnsi);
  std::string ascii = bulletin_text(every_byte.substr(0, 29), players, BulletinFormat::kAscii);
  // The only controls are the bulletin's own: its escape sequences and line ends.
  std::string bare = std::regex_replace(ansi, std::regex("\x1b\\[[0-9;]*[A-Za-z]|\r\n"), "");
  for (unsigned char c : bare) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
  std::string plain = std::regex_replace(ascii, std::regex("\r\n"), "");
  for (unsigned char c : plain) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  EXPECT_NE(ascii.find("Cueaaaaceeeiii"), std::string::npos) << "0x80.. spelt in ASCII";
}

}  // namespace
