// Delays, the animation tick and the speaker, on the platform's clocks and
// tone generator.
#include "ui/sound/sound.h"

#include "ui/screen/platform.h"
#include "ui/screen/present.h"

namespace {

// One tick is 10,000,000 / 182 microseconds (18.2 ticks a second).
constexpr uint64_t kTickNumeratorUs = 10000000;
constexpr uint64_t kTicksPerNumerator = 182;

uint16_t speaker_divisor = 0;
unsigned speaker_hz = 0;  // frequency of the programmed divisor
bool speaker_on = false;
unsigned sounding_hz = 0;  // what the tone generator was last told
unsigned machine = 0;      // platform_install_count of the state above

// A newly installed backend is a fresh machine: its speaker is off and
// unprogrammed, and its tone generator silent.
void follow_backend() {
  if (machine == platform_install_count()) return;
  machine = platform_install_count();
  speaker_divisor = 0;
  speaker_hz = 0;
  speaker_on = false;
  sounding_hz = 0;
}

// Tells the tone generator what the speaker should sound now, once per
// change, so that its log reads as the sequence of audible tones.
void update_tone() {
  unsigned want = speaker_on ? speaker_hz : 0;
  if (want == sounding_hz) return;
  sounding_hz = want;
  platform_backend()->tone(want);
}

uint64_t tick_index(uint64_t us) {
  return us * kTicksPerNumerator / kTickNumeratorUs;
}

// First microsecond of tick number `tick`.
uint64_t tick_start_us(uint64_t tick) {
  return (tick * kTickNumeratorUs + kTicksPerNumerator - 1) / kTicksPerNumerator;
}

}  // namespace

void snd_delay(uint16_t hundredths) {
  if (hundredths == 0) return;
  platform_present();
  const PlatformBackend* backend = platform_backend();
  uint32_t start = backend->time_of_day();
  uint32_t end = start + hundredths;
  for (;;) {
    uint32_t now = backend->time_of_day();
    if (now < start) now += kSndDayHundredths;  // the clock passed midnight
    if (now >= end) return;
    backend->sleep_us(uint64_t{end - now} * 10000);
  }
}

uint16_t snd_tick_count() {
  return static_cast<uint16_t>(tick_index(platform_backend()->monotonic_us()));
}

void snd_wait_tick() {
  platform_present();
  const PlatformBackend* backend = platform_backend();
  uint64_t boundary = tick_start_us(tick_index(backend->monotonic_us()) + 1);
  for (;;) {
    uint64_t now = backend->monotonic_us();
    if (now >= boundary) return;
    backend->sleep_us(boundary - now);
  }
}

void snd_on() {
  follow_backend();
  speaker_on = true;
  update_tone();
}

void snd_off() {
  follow_backend();
  speaker_on = false;
  update_tone();
}

void snd_freq(uint16_t hz) {
  follow_backend();
  if (hz < kSndMinHz) return;
  speaker_divisor = static_cast<uint16_t>(kSndTimerDividend / hz);
  speaker_hz = hz;
  update_tone();
}

uint16_t snd_divisor() {
  follow_backend();
  return speaker_divisor;
}
bool snd_is_on() {
  follow_backend();
  return speaker_on;
}
