// Another program holding a table's file, as the door game does while it
// runs: a child of the test process takes an exclusive record lock
// (classic POSIX, the whole file) on one file and keeps it until the
// holder lets it go. A classic lock of another process conflicts with the
// open-file-description locks the table layer takes, so the table layer
// must find the file in use.
//
// Header only, so that the screen tests and the end-to-end tests share it.
// Every wait here is bounded: a child that does not answer is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class HeldLock {
 public:
  // Forks the child and waits (at most five seconds) until it holds the
  // lock on `path` or has failed to; held() tells which.
  explicit HeldLock(const std::string& path) {
    int ready[2];
    int release[2];
    // Close-on-exec, so that no program the test starts (tmux) keeps the
    // pipes open and the child waiting.
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(release, O_CLOEXEC) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    const char* file = path.c_str();
    pid_ = fork();
    if (pid_ == 0) hold(file, ready[1], release[0], release[1], ready[0]);
    close(ready[1]);
    close(release[0]);
    if (pid_ < 0) {
      close(ready[0]);
      close(release[1]);
      return;
    }
    ready_fd_ = ready[0];
    release_fd_ = release[1];
    char answer = 0;
    pollfd p{ready_fd_, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) == 1 && read(ready_fd_, &answer, 1) == 1) held_ = answer == 'L';
  }

  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  bool held() const { return held_; }

  // Lets the lock go: the child sees its pipe closed, closes the file and
  // exits. Waits for it (killing it after five seconds without an end).
  void release() {
    held_ = false;
    if (release_fd_ >= 0) close(release_fd_);
    release_fd_ = -1;
    if (pid_ <= 0) return;
    // The child's end of the ready pipe closes when it exits.
    pollfd p{ready_fd_, POLLIN, 0};
    char rest = 0;
    bool ended = poll(&p, 1, kWaitMs) == 1 && read(ready_fd_, &rest, 1) == 0;
    if (!ended) kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(ready_fd_);
    ready_fd_ = -1;
    pid_ = -1;
  }

 private:
  static constexpr int kWaitMs = 5000;

  // The child: lock, answer 'L' (locked) or 'F' (failed), then wait until
  // the parent closes its end of `release_in`.
  [[noreturn]] static void hold(const char* file, int answer_out, int release_in,
                                int release_parent, int answer_parent) {
    close(release_parent);
    close(answer_parent);
    int fd = open(file, O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    char answer = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'L' : 'F';
    if (write(answer_out, &answer, 1) != 1) _exit(1);
    char byte;
    while (read(release_in, &byte, 1) > 0) {
    }
    _exit(0);
  }

  pid_t pid_ = -1;
  int ready_fd_ = -1;
  int release_fd_ = -1;
  bool held_ = false;
};
