// The backend slot: presenting again after an install or an invalidate, and
// the inert backend that stands in while none is installed.
#include "ui/screen/platform.h"

#include <gtest/gtest.h>

#include "tests/support/headless_fixture.h"
#include "ui/headless/headless.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/present.h"
#include "ui/screen/screen.h"

namespace {

using Presenting = HeadlessTest;

// The second peek finds nothing changed and presents nothing. Installing a backend or invalidating
// makes the next peek present once more, though no cell differs.
TEST_F(Presenting, AnInstallOrAnInvalidateShowsTheUnchangedScreenAgain) {
  scr_put_text(0x1F, 2, 2, "hi");
  kbd_peek();
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 1);
  // The same backend installed again is a fresh machine that was shown
  // nothing yet.
  platform_set_backend(headless_backend());
  // Zero means that no display is detected; the install dropped the earlier result.
  EXPECT_EQ(video_state.segment, 0);
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 2);
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 2);
  platform_invalidate();
  kbd_peek();
  EXPECT_EQ(headless_present_count(), 3);
  EXPECT_EQ(headless_presented_cell(2, 2), 0x1F68);
}

TEST(InertBackend, StandsInWithNothingShownNoKeysAndTheSystemClock) {
  // Starts from a monochrome display, whose segment 0xB000 differs from the 0xB800 found under the
  // inert backend, so a stale detection would show.
  headless_install(false);
  scr_detect();
  EXPECT_EQ(video_state.segment, 0xB000);
  platform_set_backend(nullptr);
  const PlatformBackend* inert = platform_backend();
  EXPECT_STREQ(inert->name, "inert");
  EXPECT_EQ(video_state.segment, 0);
  EXPECT_EQ(scr_video_segment(), 0xB800);
  scr_put_text(0x07, 0, 0, "shown nowhere");
  EXPECT_EQ(kbd_peek(), 0);
  kbd_flush();
  uint64_t start = inert->monotonic_us();
  EXPECT_EQ(kbd_peek_wait(20), 0);
  // Only lower limits are checked, since a wait can take longer than asked on a busy machine.
  EXPECT_GE(inert->monotonic_us() - start, 20000u);
  start = inert->monotonic_us();
  inert->sleep_us(15000);
  EXPECT_GE(inert->monotonic_us() - start, 15000u);
  // The limit is one day in hundredths of a second, 360000 to the hour.
  EXPECT_LT(inert->time_of_day(), 24u * 360000);
  inert->tone(440);
  inert->tone(0);
  // The backend slot is global, so the headless backend is put back for whatever runs next.
  headless_install();
  EXPECT_STREQ(platform_backend()->name, "headless");
}

TEST(InertBackendDeathTest, AKeyWaitWithoutLimitStopsTheProgram) {
  // This style runs the test anew in a child process, so the null backend and the abort do not
  // touch the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        platform_set_backend(nullptr);
        kbd_get();
      },
      "no backend installed");
}

}  // namespace
