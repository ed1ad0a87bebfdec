// The headless backend: reset on install, the virtual clock, tones and the
// guards that stop a test from hanging.
#include "ui/headless/headless.h"

#include <gtest/gtest.h>

#include "tests/support/headless_fixture.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

using Headless = HeadlessTest;

TEST_F(Headless, InstallResetsTheScreen) {
  // Text, a key, elapsed time and a tone give the second install something to clear in each part
  // checked below.
  scr_put_text(0x4F, 3, 3, "junk");
  headless_push_key(0x1234);
  kbd_peek();
  platform_backend()->sleep_us(5000);
  platform_backend()->tone(440);
  headless_install();
  EXPECT_EQ(video_state.segment, 0);
  EXPECT_EQ(headless_pending_keys(), 0);
  EXPECT_EQ(headless_now_us(), 0u);
  EXPECT_TRUE(headless_tones().empty());
  EXPECT_EQ(headless_present_count(), 0);
  const uint8_t* memory = platform_video_memory();
  // Goes through the video memory in steps of two bytes, a blank and its attribute.
  for (int i = 0; i < kPlatformVideoBytes; i += 2) {
    ASSERT_EQ(memory[i], 0x20);
    ASSERT_EQ(memory[i + 1], 0x07);
  }
  EXPECT_EQ(headless_row_text(3), std::string(80, ' '));
  EXPECT_EQ(headless_row_attrs(3), std::vector<uint8_t>(80, 0x07));
}

TEST_F(Headless, ClockAndTimeOfDay) {
  const PlatformBackend* b = platform_backend();
  EXPECT_STREQ(b->name, "headless");
  // The time of day counts hundredths of a second from midnight, 360000 to the hour, so the clock
  // starts at noon; 1.5 seconds add 150.
  EXPECT_EQ(b->time_of_day(), 12u * 360000);
  b->sleep_us(1500000);
  EXPECT_EQ(b->monotonic_us(), 1500000u);
  EXPECT_EQ(b->time_of_day(), 12u * 360000 + 150);
  headless_set_time_of_day(8639990);  // 23:59:59.90
  // 8639990 is 10 hundredths short of a full day. Sleeping 20 hundredths passes midnight and
  // leaves 10.
  b->sleep_us(200000);
  EXPECT_EQ(b->time_of_day(), 10u);  // past midnight
  // With no key queued the wait uses up its 30 ms of virtual time: 1500000 + 200000 + 30000 gives
  // the 1730000 below.
  EXPECT_EQ(b->read_key(30), 0);
  EXPECT_EQ(headless_now_us(), 1730000u);
}

TEST_F(Headless, TonesAreLoggedWithTheirTimes) {
  const PlatformBackend* b = platform_backend();
  b->tone(880);
  b->sleep_us(100000);
  // Frequency 0 is logged like a tone, so the length of a sound is the difference between two
  // entries.
  b->tone(0);
  ASSERT_EQ(headless_tones().size(), 2u);
  EXPECT_EQ(headless_tones()[0].hz, 880u);
  EXPECT_EQ(headless_tones()[0].time_us, 0u);
  EXPECT_EQ(headless_tones()[1].hz, 0u);
  EXPECT_EQ(headless_tones()[1].time_us, 100000u);
}

TEST_F(Headless, RowsOffTheScreenAreEmpty) {
  EXPECT_TRUE(headless_row_text(25).empty());
  EXPECT_TRUE(headless_row_attrs(-1).empty());
}

TEST(HeadlessDeathTest, EndlessKeyWaitsAbort) {
  // In this style the child process starts the test program anew instead of going on from a fork
  // of the running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        headless_install();
        for (;;) kbd_get();
      },
      "no key left");
}

// Peeking does not wait for a key, so this loop has a guard of its own; without it the test would
// spin forever.
TEST(HeadlessDeathTest, SpinningOnTheKeyboardAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        headless_install();
        for (;;) kbd_peek();
      },
      "without a pause");
}

}  // namespace
