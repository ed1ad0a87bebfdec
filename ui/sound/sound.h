// Delays, the clock tick that paces window animations, and the speaker.
//
// Delays are measured on the time of day in hundredths of a second; the
// tick is a counter of about 18.2 ticks a second derived from the monotonic
// clock. Both waits show the screen first and then sleep; neither spins.
// The speaker is a tone generator programmed like channel 2 of the PC's
// interval timer: a frequency becomes the divisor 1193280 / hz.
//
// A ui layer over the platform layer (ui/screen/platform.h, and present.h
// for showing the screen before a wait) alone.
#pragma once

#include <cstdint>

// Hundredths of a second in one day; the time of day wraps there.
constexpr uint32_t kSndDayHundredths = 8640000;
// The interval timer's dividend for the speaker divisor.
constexpr uint32_t kSndTimerDividend = 1193280;
// Below this frequency the divisor does not fit in 16 bits.
constexpr unsigned kSndMinHz = 19;

// Returns when at least `hundredths` hundredths of a second of the time of
// day have passed since the call; a delay that crosses midnight lasts as
// long as any other. 0 returns at once.
void snd_delay(uint16_t hundredths);

// Returns at the next boundary of the clock tick (about every 55 ms).
void snd_wait_tick();

// The tick counter: ticks of 10,000,000 / 182 microseconds since the start
// of the monotonic clock, truncated to 16 bits like the PC's counter.
uint16_t snd_tick_count();

// Switches the speaker on at the frequency last programmed. Before any
// frequency was programmed the speaker is switched on but sounds nothing.
void snd_on();
// Switches the speaker off.
void snd_off();
// Programs the speaker's frequency; values below 19 are ignored. While the
// speaker is on, the new frequency sounds at once.
void snd_freq(uint16_t hz);

// The divisor last programmed (0 before any), and whether the speaker is on.
// Installing a backend (platform_set_backend) starts both over: a fresh
// machine's speaker is off and unprogrammed.
uint16_t snd_divisor();
bool snd_is_on();
