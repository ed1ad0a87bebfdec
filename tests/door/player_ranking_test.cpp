// The value of a stored points text and the order of the ranking.
#include "door/player_ranking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(PlayerPointsValueTest, ReadsTheDigitsAStoredTextBeginsWith) {
  struct Case {
    const char* stored;
    int64_t value;
  };
  // Blanks before the digits are skipped and the first other character ends the number, so "12abc"
  // gives 12. A minus sign is not a digit, so "-5" gives 0 like "abc", not a negative value.
  const Case cases[] = {
      {"1200", 1200},
      {"  900", 900},
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"0000042", 42},
      {"-5", 0},
      {"9999999999", 9999999999},
      {"99999999999999999999999", INT64_MAX},  // a damaged record: no overflow
  };
  for (const Case& c : cases) EXPECT_EQ(player_points_value(c.stored), c.value) << c.stored;
  EXPECT_EQ(player_points_value(nullptr), 0);
}

TEST(RankByPointsTest, HighestFirstThenByNameWithoutCaseThenByNumber) {
  std::vector<PlayerPoints> players = {{"9", "bram", 900},
                                       {"2", "Ada", 900},
                                       {"1", "ada", 900},
                                       {"3", "Cleo", 12000},
                                       {"4", "Dax", 1200}};
  // The three players with 900 points show both tie rules: "Ada" and "ada" are equal without case,
  // so number 1 goes before number 2, and "bram" follows them.
  rank_by_points(&players);
  std::vector<std::string> order;
  for (const PlayerPoints& p : players) order.push_back(p.usernum);
  EXPECT_EQ(order, (std::vector<std::string>{"3", "4", "1", "2", "9"}));
  EXPECT_TRUE(player_ranks_before(players[0], players[1]));
  // A player never ranks before itself, as a standard sort requires of its comparison.
  EXPECT_FALSE(player_ranks_before(players[1], players[1]));
}

TEST(RankedPlaceTest, EqualPointsShareThePlaceOfTheFirst) {
  const int64_t points[] = {500, 300, 300, 300, 100, 100, 0};
  std::vector<size_t> places;
  size_t place = 0;
  // Each result is passed on as the place before. At index 2 the points equal those before, so
  // place 2 stays; at index 4 they drop to 100 and the place becomes 4 + 1 = 5.
  for (size_t i = 0; i < std::size(points); ++i)
    places.push_back(place = ranked_place(i, points[i], i > 0 ? points[i - 1] : 0, place));
  EXPECT_EQ(places, (std::vector<size_t>{1, 2, 2, 2, 5, 5, 7}));
  // The first player is first whatever the points.
  EXPECT_EQ(ranked_place(0, 0, 0, 0), 1u);
}

}  // namespace
