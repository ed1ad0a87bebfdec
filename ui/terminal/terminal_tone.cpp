// Speaker tones on Linux: the console's sound ioctl (the timer divisor of
// the 1,193,180 Hz PC clock) or SND_TONE events on the speaker's input
// device.
#include "ui/terminal/terminal_tone.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace {

// Tones go to one device, picked by term_tone_open and held in file-level state until
// term_tone_close. send turns a frequency into that device's own request and does nothing while no
// device is held. The sounding flag lets silencing skip the device when no tone is on.
enum Device { kDeviceNone, kDeviceConsole, kDeviceInput };
Device device = kDeviceNone;
int device_fd = -1;
bool sounding = false;

void send(unsigned hz) {
  if (device == kDeviceConsole) {
    // KIOCSOUND takes a clock divisor: 440 Hz gives 1193180 / 440 = 2711. Zero turns the sound
    // off, so hz 0 must bypass the division.
    unsigned long divisor = hz > 0 ? 1193180UL / hz : 0;
    ioctl(device_fd, KIOCSOUND, divisor);
  } else if (device == kDeviceInput) {
    input_event events[2];
    memset(events, 0, sizeof events);
    events[0].type = EV_SND;
    events[0].code = SND_TONE;
    events[0].value = static_cast<int>(hz);
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    ssize_t ignored = write(device_fd, events, sizeof events);
    (void)ignored;
  }
}

}  // namespace

void term_tone_open(int terminal_fd) {
  if (device != kDeviceNone) return;
  char keyboard_type = 0;
  // Success alone marks a console; the type returned is unused.
  if (ioctl(terminal_fd, KDGKBTYPE, &keyboard_type) == 0) {
    device = kDeviceConsole;
    device_fd = terminal_fd;
    return;
  }
  glob_t found;
  memset(&found, 0, sizeof found);
  if (glob("/dev/input/by-path/*pcspkr*", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc && device == kDeviceNone; i++) {
      int fd = open(found.gl_pathv[i], O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        device = kDeviceInput;
        device_fd = fd;
      }
    }
  }
  globfree(&found);
}

void term_tone(unsigned hz) {
  sounding = hz > 0;
  send(hz);
}

void term_tone_silence() {
  if (sounding) send(0);
  sounding = false;
}

void term_tone_close() {
  term_tone_silence();
  // A console descriptor belongs to the caller and stays open.
  if (device == kDeviceInput) close(device_fd);
  device = kDeviceNone;
  device_fd = -1;
}
