/*
 * Forks, runs the body in the child and turns the way the child ended into a text. Both processes
 * see one anonymous shared mapping with the note, the complaint and the largest oversized
 * allocation, so these outlive a child that is killed. Only the child's copies of shared and limit
 * are set, so in the parent guard_note does nothing and no size counts as oversized.
 */
#include "tests/support/guarded_run.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kNoteSize = 1024;
constexpr size_t kMessageSize = 3072;

// Shared between the child and the parent.
struct GuardShared {
  char note[kNoteSize];
  char message[kMessageSize];
  size_t largest_oversized;
};

GuardShared* shared = nullptr;
volatile bool watching = false;
volatile size_t largest = 0;
size_t limit = 0;

void copy_text(char* to, size_t capacity, const std::string& text) {
  // One byte is kept for the terminator: with a capacity of 1024 at most 1023 bytes are copied.
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

}  // namespace

void guard_note(const std::string& note) {
  if (shared) copy_text(shared->note, kNoteSize, note);
}

void guard_watch_allocations(bool on) {
  watching = on;
}

size_t guard_largest_allocation() {
  return largest;
}

void guard_reset_largest_allocation() {
  largest = 0;
}

// Must not allocate itself, since the allocation hooks call it and it would be entered again.
void guard_saw_allocation(size_t size) {
  if (!watching) return;
  if (size > largest) largest = size;
  if (shared && limit > 0 && size > limit && size > shared->largest_oversized)
    shared->largest_oversized = size;
}

GuardResult run_guarded(const std::function<std::string()>& body, unsigned seconds,
                        size_t alloc_limit) {
  GuardResult result;
  void* map =
      mmap(nullptr, sizeof(GuardShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    result.what = "no shared memory for the child";
    return result;
  }
  GuardShared* area = static_cast<GuardShared*>(map);
  std::memset(area, 0, sizeof *area);
  // Output still buffered at the fork would exist in both processes and be written twice, as the
  // child flushes too.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    munmap(map, sizeof(GuardShared));
    result.what = "fork failed";
    return result;
  }
  if (pid == 0) {
    shared = area;
    limit = alloc_limit;
    // The default action of SIGALRM kills the child, which the parent reads as the time limit; 0
    // seconds sets no alarm.
    alarm(seconds);
    std::string complaint = body();
    watching = false;
    if (!complaint.empty()) {
      copy_text(area->message, kMessageSize, complaint);
      std::fflush(nullptr);
      // _exit skips the exit handlers and static destructors inherited from the parent; status 3
      // tells it to read the message.
      _exit(3);
    }
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  char text[256];
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    if (sig == SIGALRM)
      std::snprintf(text, sizeof text, "time limit reached (a hang)");
    else
      std::snprintf(text, sizeof text, "killed by signal %d (%s)", sig, strsignal(sig));
    result.what = text;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    result.what = area->message;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    std::snprintf(text, sizeof text, "child exited with status %d (sanitizer report above?)",
                  WEXITSTATUS(status));
    result.what = text;
  } else if (area->largest_oversized > 0) {
    std::snprintf(text, sizeof text, "an allocation of %zu bytes (limit %zu)",
                  area->largest_oversized, alloc_limit);
    result.what = text;
  } else {
    result.ok = true;
  }
  // A run that failed for another reason still mentions the oversized allocation; the search keeps
  // it from being named twice.
  if (!result.ok && area->largest_oversized > 0 &&
      result.what.find("allocation") == std::string::npos) {
    std::snprintf(text, sizeof text, "; also an allocation of %zu bytes", area->largest_oversized);
    result.what += text;
  }
  if (!result.ok) result.what += std::string("; last step: ") + area->note;
  munmap(map, sizeof(GuardShared));
  return result;
}
