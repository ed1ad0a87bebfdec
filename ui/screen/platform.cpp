// The video buffer, the video state and the backend slot, with the inert
// backend that stands in while none is installed.
#include "ui/screen/platform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// Keeps the process-wide state of the screen layer's lowest level: the cell buffer, the backend
// slot and what a backend notes about its latest key or mouse event. Callers fetch the backend
// through platform_backend, which falls back to the inert table and so never returns null. Nothing
// here is locked.
VideoState video_state = {0, 0, 0, 0};

namespace {

uint8_t video_memory[kPlatformVideoBytes];

const PlatformBackend* installed = nullptr;
unsigned install_count = 0;
bool key_pasted = false;
InterruptCheck interrupt_check = nullptr;
int mouse_row = -1;
int mouse_col = -1;
void (*quit_handler)() = nullptr;

// The inert backend: no display, no keyboard, a silent speaker; the clocks
// (platform_system_*, below) and sleeps are the system's.
void inert_present(const uint8_t*, int, int, int, int, uint16_t) {}

void inert_sleep_us(uint64_t us) {
  // Split because nanosleep rejects a nanosecond part of a full second or more: 1500000 us becomes
  // 1 s and 500000000 ns.
  timespec left{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000};
  // A signal cuts the sleep short and leaves the remainder in left, so the retry sleeps only what
  // is still due; any other error ends the loop.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

uint16_t inert_read_key(int timeout_ms) {
  if (timeout_ms < 0) {
    fputs("platform: a wait for a key without limit, with no backend installed to give one\n",
          stderr);
    abort();
  }
  inert_sleep_us(uint64_t(timeout_ms) * 1000u);
  return 0;
}

void inert_tone(unsigned) {}

void inert_bell() {}

const PlatformBackend kInertBackend = {
    "inert",
    true,
    inert_present,
    inert_read_key,
    platform_system_monotonic_us,
    platform_system_time_of_day,
    inert_sleep_us,
    inert_tone,
    inert_bell,
};

}  // namespace

uint8_t* platform_video_memory() {
  return video_memory;
}

void platform_set_backend(const PlatformBackend* backend) {
  installed = backend;
  // Counts every call, a null or repeated backend included.
  install_count++;
  video_state.segment = 0;
}

const PlatformBackend* platform_backend() {
  return installed != nullptr ? installed : &kInertBackend;
}

void platform_bell() {
  const PlatformBackend* backend = platform_backend();
  // A backend may leave bell null, which makes the ring a no-op.
  if (backend->bell != nullptr) backend->bell();
}

unsigned platform_install_count() {
  return install_count;
}

void platform_note_key_pasted(bool pasted) {
  key_pasted = pasted;
}

bool platform_key_pasted() {
  return key_pasted;
}

void platform_note_mouse(int row, int col) {
  mouse_row = row;
  mouse_col = col;
}

int platform_mouse_row() {
  return mouse_row;
}

int platform_mouse_col() {
  return mouse_col;
}

void platform_set_interrupt_check(InterruptCheck would_lose) {
  interrupt_check = would_lose;
}

InterruptCheck platform_interrupt_check() {
  return interrupt_check;
}

bool platform_interrupt_asks() {
  return interrupt_check != nullptr && interrupt_check();
}

void platform_quit() {
  if (quit_handler != nullptr) {
    quit_handler();
    // An installed handler replaces exit, so callers can get control back from here.
    return;
  }
  exit(0);
}

void platform_set_quit_handler(void (*handler)()) {
  quit_handler = handler;
}

uint64_t platform_system_monotonic_us() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

uint32_t platform_system_time_of_day() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  // 23:59:59.99 gives 8280000 + 354000 + 5900 + 99 = 8639999; the value drops to 0 at midnight.
  return static_cast<uint32_t>(local.tm_hour * 360000 + local.tm_min * 6000 + local.tm_sec * 100 +
                               now.tv_nsec / 10000000);
}
