// Signal handlers and the wake-up pipe of the terminal backend.
#include "ui/terminal/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ui/terminal/terminal_tone.h"

namespace {

// Made once and kept: term_signals_remove leaves both ends open and a later install reuses them.
// -1 means not made yet.
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t quit_signal = 0;
volatile sig_atomic_t resized = 0;

char crash_bytes[256];
volatile size_t crash_length = 0;
termios crash_modes;

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction old_quit[4];
struct sigaction old_crash[6];
bool installed = false;

void wake() {
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    // The pipe does not block, so a write to a full one fails at once. That loses nothing, because
    // a full pipe is already readable.
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
  }
}

void on_quit_signal(int sig) {
  int saved_errno = errno;
  if (sig == SIGWINCH) {
    resized = 1;
  } else if (quit_signal == 0) {
    // The first request wins, so a later signal cannot change the exit status.
    quit_signal = sig;
  }
  // write may change errno, which the interrupted code may be about to read; hence the save and
  // restore around it.
  wake();
  errno = saved_errno;
}

void on_crash_signal(int sig, siginfo_t* info, void*) {
  term_tone_silence();
  ssize_t ignored = write(STDOUT_FILENO, crash_bytes, crash_length);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &crash_modes);
  // Hand the signal to what was there before (the default action, or a
  // sanitizer's report). A fault happens again when the handler returns;
  // a signal that was sent is raised again.
  for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; i++) {
    if (kCrashSignals[i] == sig) sigaction(sig, &old_crash[i], nullptr);
  }
  // A positive si_code means the kernel raised the signal, as for a fault. SIGQUIT from the
  // keyboard also counts as that but would not recur on return, so it is named here. The raised
  // signal stays blocked until this handler returns.
  if (info == nullptr || info->si_code <= 0 || sig == SIGABRT || sig == SIGQUIT) raise(sig);
}

}  // namespace

void term_signals_set_restore_bytes(const char* restore_bytes) {
  crash_length = 0;
  size_t length = strnlen(restore_bytes, sizeof crash_bytes - 1);
  memcpy(crash_bytes, restore_bytes, length);
  crash_length = length;
}

bool term_signals_install(const termios& terminal_modes) {
  if (installed) return true;
  // Comes before any handler is installed, so a failure leaves the old handlers in place.
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  // Set before the crash handlers go in, since on_crash_signal reads it.
  crash_modes = terminal_modes;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_quit_signal;
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < 4; i++) sigaction(kQuitSignals[i], &action, &old_quit[i]);

  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_sigaction = on_crash_signal;
  crash.sa_flags = SA_SIGINFO | SA_RESETHAND;
  for (size_t i = 0; i < 6; i++) sigaction(kCrashSignals[i], &crash, &old_crash[i]);
  installed = true;
  return true;
}

void term_signals_remove() {
  if (!installed) return;
  for (size_t i = 0; i < 4; i++) sigaction(kQuitSignals[i], &old_quit[i], nullptr);
  for (size_t i = 0; i < 6; i++) sigaction(kCrashSignals[i], &old_crash[i], nullptr);
  installed = false;
}

int term_signals_wake_fd() {
  return wake_pipe[0];
}

void term_signals_drain() {
  char bytes[64];
  // Ends when the empty pipe makes read return -1. The bytes carry no meaning; the flags tell what
  // happened.
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

int term_signals_quit() {
  return quit_signal;
}

int term_signals_exit_status() {
  // SIGTERM (15) gives 143; kQuitTyped is negative and gives 0.
  return quit_signal > 0 ? 128 + quit_signal : 0;
}

void term_signals_request_quit(int signal_number) {
  if (quit_signal == 0) quit_signal = signal_number;
  wake();
}

bool term_signals_take_resize() {
  if (!resized) return false;
  // Several resizes before this call count as one.
  resized = 0;
  return true;
}
