// Numbers as decimal text: read back, written, and grouped for people.
#include "door/decimal.h"

#include <gtest/gtest.h>

namespace {

TEST(GroupedNumberTest, PutsACommaBetweenGroupsOfThree) {
  EXPECT_EQ(grouped_number(0), "0");
  EXPECT_EQ(grouped_number(999), "999");
  EXPECT_EQ(grouped_number(1000), "1,000");
  EXPECT_EQ(grouped_number(9999999999ll), "9,999,999,999");
  EXPECT_EQ(grouped_number(-1234), "-1,234");
}

}  // namespace
