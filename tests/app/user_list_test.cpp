// One page of the player list: its lines, key slots and the line that
// ends it.
#include "app/user_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the item pointers up to the null pointer that ends them, so the page must have been
// finished first. The end line is counted as an item too.
std::vector<std::string> items_of(const UserListPage& page) {
  std::vector<std::string> items;
  for (int i = 0; page.items[i] != nullptr; ++i) items.push_back(page.items[i]);
  return items;
}

TEST(UserListPage, OnePlayerThenTheEndLine) {
  UserListPage page;
  user_list_begin(&page);
  ASSERT_TRUE(user_list_add(&page, "17", "JOHN SMITH", "10000004", "2400"));
  // The flag passed here comes back as page.last and also picks the wording of the end line: true
  // gives the one with dashes, false the plain one.
  user_list_finish(&page, true);
  EXPECT_EQ(items_of(page),
            (std::vector<std::string>{"17, JOHN SMITH, 10000004, 2400",
                                      " --- ESC to Continue or Enter on Choice---"}));
  EXPECT_TRUE(page.last);
  EXPECT_STREQ(user_list_key(&page, 0), "17");
  EXPECT_EQ(user_list_key(&page, 1), nullptr);  // the end line picks nobody
}

TEST(UserListPage, TwentyPlayersFillAPage) {
  UserListPage page;
  user_list_begin(&page);
  for (int i = 0; i < kUserListPageRecords; ++i) {
    std::string n = std::to_string(i + 1);
    EXPECT_TRUE(user_list_has_room(&page));
    ASSERT_TRUE(user_list_add(&page, n.c_str(), "P", "0", "0"));
  }
  EXPECT_FALSE(user_list_has_room(&page));
  // A refused add must leave the page as it was: the count below stays at 21, twenty players plus
  // the end line.
  EXPECT_FALSE(user_list_add(&page, "21", "P", "0", "0"));
  user_list_finish(&page, false);
  std::vector<std::string> items = items_of(page);
  ASSERT_EQ(items.size(), 21u);
  EXPECT_EQ(items[19], "20, P, 0, 0");
  EXPECT_EQ(items[20], "ESC to Continue or Enter on Choice");
  EXPECT_FALSE(page.last);
  EXPECT_STREQ(user_list_key(&page, 19), "20");
  EXPECT_EQ(user_list_key(&page, 20), nullptr);
  // A position before the first line gives null, just as the end line does, so a caller can test
  // for null alone.
  EXPECT_EQ(user_list_key(&page, -1), nullptr);
}

TEST(UserListPage, PageWithOnlyTheEndLine) {
  UserListPage page;
  user_list_begin(&page);
  user_list_finish(&page, true);
  EXPECT_EQ(items_of(page),
            (std::vector<std::string>{" --- ESC to Continue or Enter on Choice---"}));
  // With no players the end line takes position 0, so even the first line of a page may have no
  // key.
  EXPECT_EQ(user_list_key(&page, 0), nullptr);
}

TEST(UserListPage, MissingValuesAreEmpty) {
  UserListPage page;
  user_list_begin(&page);
  // Null name, alias and points values each become empty text, but their separators stay, so the
  // line keeps its four columns.
  user_list_add(&page, "5", nullptr, nullptr, nullptr);
  user_list_finish(&page, true);
  EXPECT_STREQ(page.items[0], "5, , , ");
}

TEST(UserListPage, LongLinesAreCutVisibly) {
  std::string name(26, 'N');
  std::string prefix = "1, " + name + ", 1, ";  // 34 characters
  struct Case {
    std::string points;
    std::string line;
  } cases[] = {
      // Exactly 74 characters: kept whole.
      {std::string(40, '9'), prefix + std::string(40, '9')},
      // One more: cut to 74 with a visible mark.
      {std::string(41, '9'), prefix + std::string(37, '9') + "..."},
      {std::string(150, '9'), prefix + std::string(37, '9') + "..."},
  };
  // With 41 nines the line would be 34 + 41 = 75 characters. The first 71 are kept, the prefix and
  // 37 nines, and three dots bring it back to 74.
  for (const Case& c : cases) {
    UserListPage page;
    user_list_begin(&page);
    user_list_add(&page, "1", name.c_str(), "1", c.points.c_str());
    user_list_finish(&page, true);
    EXPECT_EQ(std::string(page.items[0]), c.line);
    EXPECT_LE(std::string(page.items[0]).size(), 74u);
  }
}

TEST(UserListPage, NumbersLongerThanAKeyCannotBeChosen) {
  UserListPage page;
  // Eleven digits is the longest number that still gets a key; the twelve-digit one below gets
  // none.
  user_list_begin(&page);
  user_list_add(&page, "12345678901", "ELEVEN", "0", "0");
  user_list_add(&page, "123456789012", "TWELVE", "0", "0");
  user_list_finish(&page, true);
  EXPECT_STREQ(user_list_key(&page, 0), "12345678901");
  // A cut key would find the player numbered 12345678901 instead.
  EXPECT_EQ(user_list_key(&page, 1), nullptr);
  // Only the key is withheld: the line still shows the number in full.
  EXPECT_STREQ(page.items[1], "123456789012, TWELVE, 0, 0");
}

}  // namespace
