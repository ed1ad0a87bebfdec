// The cursor: shapes per display, position and the stack of saved cursors.
#include "ui/screen/cursor.h"

#include "tests/support/headless_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/screen.h"

namespace {

using Cursor = HeadlessTest;

// The normal and block shapes depend on the display, while the hidden shape is 0x2000 on both and
// a shape set directly is kept as given.
TEST_F(Cursor, ShapesFollowTheDisplay) {
  struct Case {
    bool colour;
    uint16_t normal, block;
  } cases[] = {{true, 0x0607, 0x0107}, {false, 0x0B0C, 0x010C}};
  for (const Case& c : cases) {
    headless_install(c.colour);
    EXPECT_EQ(cur_shape(), c.normal);
    cur_block();
    EXPECT_EQ(cur_shape(), c.block);
    cur_hide();
    EXPECT_EQ(cur_shape(), 0x2000);
    cur_normal();
    EXPECT_EQ(cur_shape(), c.normal);
    cur_set_shape(0x0305);
    EXPECT_EQ(cur_shape(), 0x0305);
  }
}

TEST_F(Cursor, InstallPutsTheCursorHome) {
  cur_move(7, 9);
  cur_block();
  // The saved entry shows that an install also empties the stack: the pop at the end finds
  // nothing.
  cur_push();
  headless_install();
  EXPECT_EQ(cur_row(), 0);
  EXPECT_EQ(cur_col(), 0);
  EXPECT_EQ(cur_shape(), 0x0607);
  EXPECT_EQ(cur_pop(), -1);
}

TEST_F(Cursor, MoveKeepsBytePositions) {
  cur_move(19, 0);
  EXPECT_EQ(cur_row(), 19);
  EXPECT_EQ(cur_col(), 0);
  cur_move(24, 79);
  EXPECT_EQ(cur_row(), 24);
  EXPECT_EQ(cur_col(), 79);
  // Positions are kept as bytes and not clamped to the screen: -1 becomes 255 and 256 becomes 0.
  cur_move(-1, 256);
  EXPECT_EQ(cur_row(), 255);
  EXPECT_EQ(cur_col(), 0);
}

TEST_F(Cursor, StackHoldsSixtyFourAndRestoresInReverse) {
  for (int i = 0; i < 64; i++) {
    cur_move(i % 25, i);
    cur_set_shape(uint16_t(0x0100 + i));
    ASSERT_EQ(cur_push(), 0) << i;
  }
  // Moves the cursor before the push that must fail; had it overwritten an entry, the pops below
  // would show these values.
  cur_move(1, 1);
  cur_set_shape(0x0707);
  EXPECT_EQ(cur_push(), -1);
  for (int i = 63; i >= 0; i--) {
    ASSERT_EQ(cur_pop(), 0) << i;
    EXPECT_EQ(cur_row(), i % 25);
    EXPECT_EQ(cur_col(), i);
    EXPECT_EQ(cur_shape(), 0x0100 + i);
  }
  cur_move(3, 4);
  EXPECT_EQ(cur_pop(), -1);
  EXPECT_EQ(cur_row(), 3);
  EXPECT_EQ(cur_col(), 4);
  // A failed pop changes nothing, so the shape is still the one restored by the last successful
  // pop, i = 0.
  EXPECT_EQ(cur_shape(), 0x0100);
}

}  // namespace
