/*
 * Checks the sound module's delays, tick waits and speaker control against a headless backend with
 * a simulated clock and a log of tone events. Each test installs that backend first, which clears
 * earlier speaker state, then calls the snd_ functions and reads the clock, the present count or
 * the log. Waiting shows up as an advance of headless_now_us, so tight durations can be expected.
 * Pitch and on/off are separate states: snd_freq sets a divisor, and the tone reaches the log once
 * the speaker is on.
 */
#include "ui/sound/sound.h"

#include <gtest/gtest.h>

#include "ui/headless/headless.h"
#include "ui/screen/platform.h"
#include "ui/screen/screen.h"

namespace {

// Length of one timer tick in microseconds at 18.2 ticks a second, about 54945.05. It is not a
// whole number, so the tick tests allow a difference of 1.
constexpr double kTickUs = 10000000.0 / 182;

uint32_t time_of_day() {
  return platform_backend()->time_of_day();
}

// Hundredths of a second since midnight, of which a day has 8640000. For example, 23:59:59.50 is
// 8639950; 200 more passes midnight and leaves 150, or 0:00:01.50.
uint32_t hms(int h, int m, int s, int hundredths) {
  return h * 360000u + m * 6000u + s * 100u + hundredths;
}

struct DelayCase {
  uint32_t start;
  uint16_t hundredths;
  uint32_t end;
};

TEST(SoundDelay, LastsTheRequestedHundredthsAlsoAcrossMidnight) {
  const DelayCase cases[] = {
      {hms(12, 0, 0, 0), 200, hms(12, 0, 2, 0)},
      {hms(23, 59, 59, 50), 200, hms(0, 0, 1, 50)},
      {hms(23, 59, 59, 99), 1, 0},
      {hms(8, 30, 0, 0), 1, hms(8, 30, 0, 1)},
      {hms(0, 0, 0, 0), 65535, 65535},
  };
  for (const DelayCase& c : cases) {
    headless_install();
    headless_set_time_of_day(c.start);
    // Measured on the running microsecond clock, because the time of day falls back to 0 at
    // midnight.
    uint64_t before = headless_now_us();
    snd_delay(c.hundredths);
    uint64_t slept = headless_now_us() - before;
    EXPECT_EQ(time_of_day(), c.end) << "start " << c.start << " + " << c.hundredths;
    EXPECT_GE(slept, c.hundredths * 10000ull);
    EXPECT_LT(slept, c.hundredths * 10000ull + 10000);
  }
}

TEST(SoundDelay, ZeroReturnsAtOnce) {
  headless_install();
  uint64_t before = headless_now_us();
  snd_delay(0);
  EXPECT_EQ(headless_now_us(), before);
}

TEST(SoundDelay, ShowsTheScreenBeforeWaiting) {
  headless_install();
  scr_put_text(0x07, 0, 0, "x");
  int presents = headless_present_count();
  snd_delay(5);
  EXPECT_GT(headless_present_count(), presents);
}

TEST(SoundTick, ReturnsAtTheNextTickBoundary) {
  headless_install();
  snd_wait_tick();  // now right on a boundary
  uint16_t tick = snd_tick_count();
  uint64_t start = headless_now_us();
  snd_wait_tick();
  EXPECT_EQ(snd_tick_count(), static_cast<uint16_t>(tick + 1));
  double elapsed = static_cast<double>(headless_now_us() - start);
  EXPECT_NEAR(elapsed, kTickUs, 1.0);

  // Called in the middle of a tick it waits only for the rest of it.
  platform_backend()->sleep_us(20000);
  snd_wait_tick();
  EXPECT_EQ(snd_tick_count(), static_cast<uint16_t>(tick + 2));
  EXPECT_NEAR(static_cast<double>(headless_now_us() - start), 2 * kTickUs, 1.0);
}

TEST(SoundTick, ShowsTheScreenBeforeWaiting) {
  headless_install();
  scr_put_text(0x07, 0, 0, "x");
  int presents = headless_present_count();
  snd_wait_tick();
  EXPECT_GT(headless_present_count(), presents);
}

TEST(SoundSpeaker, ProgramsTheDivisorOfTheFrequency) {
  headless_install();
  const struct {
    uint16_t hz;
    uint16_t divisor;
  } cases[] = {{200, 5966}, {19, 62804}, {1000, 1193}, {65535, 18}};
  for (const auto& c : cases) {
    snd_freq(c.hz);
    EXPECT_EQ(snd_divisor(), c.divisor) << c.hz << " Hz";
  }
  snd_freq(200);
  snd_freq(18);
  EXPECT_EQ(snd_divisor(), 5966) << "18 Hz leaves the timer alone";
  snd_freq(0);
  EXPECT_EQ(snd_divisor(), 5966);
}

TEST(SoundSpeaker, DrivesTheToneGeneratorOnAndOff) {
  headless_install();
  snd_freq(440);
  EXPECT_TRUE(headless_tones().empty()) << "programming alone sounds nothing";
  snd_on();
  EXPECT_TRUE(snd_is_on());
  snd_freq(880);
  snd_freq(10);  // ignored: the tone stays
  platform_backend()->sleep_us(1000);
  snd_off();
  EXPECT_FALSE(snd_is_on());
  const std::vector<ToneEvent>& tones = headless_tones();
  // One event each for snd_on at 440, the change to 880 while sounding, and snd_off, logged as 0
  // Hz.
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].hz, 440u);
  EXPECT_EQ(tones[1].hz, 880u);
  EXPECT_EQ(tones[2].hz, 0u);
  EXPECT_EQ(tones[2].time_us - tones[1].time_us, 1000u);
}

}  // namespace

namespace {

// Installing a backend is a fresh machine: a speaker left sounding by an
// earlier program is off, nothing is programmed, and the first tone of the
// new run reaches the new tone generator.
TEST(SoundSpeaker, AFreshBackendStartsSilent) {
  headless_install();
  snd_freq(440);
  snd_on();
  headless_install();
  EXPECT_FALSE(snd_is_on());
  EXPECT_EQ(snd_divisor(), 0);
  snd_freq(440);
  EXPECT_TRUE(headless_tones().empty());
  snd_on();
  ASSERT_EQ(headless_tones().size(), 1u);
  EXPECT_EQ(headless_tones()[0].hz, 440u);
  snd_off();
}

}  // namespace
