/*
 * Runs a headless Chromium and drives one page of it through the DevTools protocol, as JSON
 * messages each ended by a zero byte on a pair of pipes. start() spawns the process, attaches to
 * its page and keeps the session id that later page commands carry. A command is written by
 * send(), then answer() reads until the reply with the same id arrives and queues the events met
 * on the way for wait_event(). Calls block and share one id counter, one input buffer and one
 * event queue, so they must come one at a time, after a successful start(). stop() ends the
 * process and removes its profile.
 */
#include "tests/tool/browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

// POSIX leaves this declaration to the program; it hands the browser the test's own environment.
extern char** environ;

using nlohmann::json;

namespace {

// How long one answer may take: the browser is not built with the
// sanitizers, but the machine may be busy with a whole test run.
constexpr int kAnswerMs = 30000;

// The monotonic clock keeps timeouts right when the system's time of day is changed.
int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool executable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// A descriptor moved to 10 or above, so that placing the child's 3 and 4
// cannot overwrite it.
int high(int fd) {
  // The close-on-exec flag keeps the parent's pipe ends out of the browser; the copies dup2 makes
  // at 3 and 4 do not carry the flag and so survive.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return moved;
}

// Each character adds six bits and each full eight leave as a byte, so "UE5H" becomes the three
// bytes "PNG". Characters outside the alphabet, the '=' padding among them, are skipped.
std::string base64_decoded(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    // Used bits are not cleared: at most 12 bits are waiting at a time, the mask below drops older
    // ones, and the shift pushes them off the top.
    bits = (bits << 6) | uint32_t(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(char((bits >> count) & 0xFF));
    }
  }
  return out;
}

// The caller makes sure that four bytes exist from `at`. The uint8_t casts stop bytes of 0x80 and
// above from being sign-extended; 00 00 05 00 gives 1280.
uint32_t big_endian(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

}  // namespace

Browser::~Browser() {
  stop();
}

// TRIVIA_CHROMIUM, when set, decides alone: if it names nothing executable the result is empty and
// the PATH is not searched.
std::string Browser::program() {
  if (const char* given = std::getenv("TRIVIA_CHROMIUM")) return executable(given) ? given : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  // For "/usr/bin:/bin" (13 characters) `at` goes 0, 9, 14, and 14 ends the loop. Empty entries
  // are passed over by the `end > at` test.
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/chromium";
    if (end > at && executable(candidate)) return candidate;
    at = end + 1;
  }
  return "";
}

// On false, `why` holds the reason. A failure after the spawn leaves the browser running until
// stop() or the destructor; a second start() needs a stop() first, as it overwrites the members
// that hold the process and pipes.
bool Browser::start(std::string* why) {
  std::string browser = program();
  if (browser.empty()) {
    *why = "no chromium on the PATH (tools/setup.sh installs Debian's chromium)";
    return false;
  }
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char profile[] = "/tmp/trivia-browser-XXXXXX";
  if (mkdtemp(profile) == nullptr) {
    *why = std::string("no profile directory: ") + std::strerror(errno);
    return false;
  }
  profile_ = profile;
  // Named from the browser's side: it reads commands from `in` and writes answers to `out`.
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  int child_reads = high(in[0]);
  to_browser_ = high(in[1]);
  from_browser_ = high(out[0]);
  int child_writes = high(out[1]);

  std::vector<std::string> args = {browser,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--mute-audio",
                                   "--hide-scrollbars",
                                   "--user-data-dir=" + profile_,
                                   "--remote-debugging-pipe",
                                   "about:blank"};
  // The browser's own sandbox cannot run as root; as anyone else it stays.
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  // The pointers lead into the strings of `args`, so that vector must not change from here until
  // the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string log = profile_ + "/browser.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With --remote-debugging-pipe Chromium reads commands from descriptor 3 and writes to 4. The
  // actions run in this order, so 2 is copied from 1 only once 1 is the log file.
  posix_spawn_file_actions_adddup2(&actions, child_reads, 3);
  posix_spawn_file_actions_adddup2(&actions, child_writes, 4);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // posix_spawn returns the error number instead of setting errno. After a failure pid_ is reset,
  // so that stop() signals no process.
  int spawned = posix_spawn(&pid_, browser.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held the browser's writing end, a read would not report end of file when the
  // browser dies, and read_message() would wait out its whole timeout.
  close(child_reads);
  close(child_writes);
  if (spawned != 0) {
    pid_ = -1;
    *why = browser + ": " + std::strerror(spawned);
    return false;
  }
  json targets;
  // An empty session addresses the browser itself. The command waits in the pipe until the browser
  // is up, so no separate wait for startup is needed.
  if (!call_on("", "Target.getTargets", json::object(), &targets, why)) return false;
  std::string page;
  for (const json& t : targets["targetInfos"])
    if (t.value("type", "") == "page") page = t.value("targetId", "");
  if (page.empty()) {
    *why = "the browser shows no page";
    return false;
  }
  json attached;
  // With `flatten`, messages for the page travel on this same connection and are marked by a
  // sessionId.
  if (!call_on("", "Target.attachToTarget", {{"targetId", page}, {"flatten", true}}, &attached,
               why))
    return false;
  session_ = attached.value("sessionId", "");
  json ignored;
  // Without Page.enable the load event that open() waits for would not be sent.
  return call("Page.enable", json::object(), &ignored, why) &&
         call("Runtime.enable", json::object(), &ignored, why);
}

void Browser::stop() {
  if (pid_ > 0) {
    // The browser closes its end of the pipe as it exits; a browser that
    // does not within five seconds is killed.
    std::string ignored;
    send({{"id", next_id_++}, {"method", "Browser.close"}}, &ignored);
    // One deadline covers both waits below, so together they take at most five seconds.
    int64_t until = now_ms() + 5000;
    char buffer[4096];
    // What still arrives is read and dropped, which also keeps the browser from blocking on a full
    // pipe while it shuts down.
    for (;;) {
      int64_t left = until - now_ms();
      pollfd p = {from_browser_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
      if (read(from_browser_, buffer, sizeof buffer) <= 0) break;
    }
    // Then it has the rest of the five seconds to be gone.
    int process = int(syscall(SYS_pidfd_open, pid_, 0));
    if (process >= 0) {
      int64_t left = until - now_ms();
      pollfd p = {process, POLLIN, 0};
      if (left > 0) poll(&p, 1, int(left));
      close(process);
    }
    int status;
    // Zero means the process is still running. After the kill, the blocking waitpid reaps it so
    // that no zombie is left.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  // The -1 lets stop() run again without closing a descriptor twice, and makes send() refuse.
  for (int* fd : {&to_browser_, &from_browser_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (!profile_.empty()) {
    // Done after the process is gone, since the browser writes into this directory; errors are
    // dropped because the destructor comes through here too.
    std::error_code ec;
    std::filesystem::remove_all(profile_, ec);
    profile_.clear();
  }
}

bool Browser::send(const json& message, std::string* why) {
  if (to_browser_ < 0) {
    *why = "the browser is not running";
    return false;
  }
  // dump() escapes control characters, so the zero byte added next can only be the end of the
  // message. Strings in the message must be valid UTF-8, or dump() throws.
  std::string bytes = message.dump();
  bytes.push_back('\0');
  size_t done = 0;
  // A pipe may take only part of a long message, so the rest is written from where the last write
  // stopped.
  while (done < bytes.size()) {
    ssize_t n = write(to_browser_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = std::string("writing to the browser: ") + std::strerror(errno);
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// One read may bring part of a message or several; pending_ keeps what is left over for the next
// call. The timeout covers one message.
bool Browser::read_message(json* message, std::string* why) {
  int64_t until = now_ms() + kAnswerMs;
  for (;;) {
    size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      *message = json::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      if (message->is_discarded()) {
        *why = "the browser sent a message that is not JSON";
        return false;
      }
      return true;
    }
    int64_t left = until - now_ms();
    pollfd p = {from_browser_, POLLIN, 0};
    int ready = left > 0 ? poll(&p, 1, int(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      *why = "the browser did not answer within " + std::to_string(kAnswerMs / 1000) + " s";
      return false;
    }
    char buffer[65536];
    ssize_t n = read(from_browser_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = "the browser went away; its log: " + profile_ + "/browser.log";
      return false;
    }
    pending_.append(buffer, size_t(n));
  }
}

// A reply with another id is dropped. Each message read starts a new timeout, so the limit is on
// the browser's silence, not on the whole wait.
bool Browser::answer(int id, json* message, std::string* why) {
  for (;;) {
    if (!read_message(message, why)) return false;
    if (message->contains("id") && (*message)["id"] == id) return true;
    if (message->contains("method")) events_.push_back(*message);
  }
}

// Queued events are used up in order: those before the match are discarded, those after it stay
// for the next call.
bool Browser::wait_event(const std::string& method, std::string* why) {
  for (;;) {
    while (!events_.empty()) {
      json event = events_.front();
      events_.pop_front();
      if (event.value("method", "") == method) return true;
    }
    json message;
    if (!read_message(&message, why)) return false;
    if (message.contains("method")) events_.push_back(message);
  }
}

// `result` is written only on success, as an empty object when the reply carries none.
bool Browser::call_on(const std::string& session, const std::string& method, const json& params,
                      json* result, std::string* why) {
  int id = next_id_++;
  json message = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  json reply;
  if (!send(message, why) || !answer(id, &reply, why)) return false;
  if (reply.contains("error")) {
    *why = method + ": " + reply["error"].dump();
    return false;
  }
  *result = reply.value("result", json::object());
  return true;
}

bool Browser::call(const std::string& method, const json& params, json* result, std::string* why) {
  return call_on(session_, method, params, result, why);
}

bool Browser::open(const std::string& url, std::string* why) {
  // A load event left from an earlier page would end the wait too soon. One that arrives before
  // the reply to Page.navigate is kept, because answer() queues it.
  events_.clear();
  json result;
  if (!call("Page.navigate", {{"url", url}}, &result, why)) return false;
  // A page that cannot be reached still gets a normal reply, with the failure in this field.
  if (result.contains("errorText")) {
    *why = url + ": " + result["errorText"].get<std::string>();
    return false;
  }
  return wait_event("Page.loadEventFired", why);
}

// Here `why` may be null. A null result stands for a failure as well as for an expression that is
// null or undefined; `why` is written only on failure.
json Browser::evaluate(const std::string& expression, std::string* why) {
  json result;
  std::string error;
  if (!call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, &result,
            &error)) {
    if (why) *why = error;
    return nullptr;
  }
  if (result.contains("exceptionDetails")) {
    if (why) *why = expression + ": " + result["exceptionDetails"].dump();
    return nullptr;
  }
  return result["result"].value("value", json());
}

bool Browser::type(const std::string& text, std::string* why) {
  json ignored;
  // Each byte is sent as a key of its own, so the text must be ASCII: one byte of a longer UTF-8
  // character cannot stand in a JSON string.
  for (char c : text) {
    std::string key(1, c);
    if (!call("Input.dispatchKeyEvent", {{"type", "keyDown"}, {"text", key}, {"key", key}},
              &ignored, why) ||
        !call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", key}}, &ignored, why))
      return false;
  }
  return true;
}

// A phone gets two device pixels per CSS pixel and touch input; passing false turns touch off
// again.
bool Browser::set_viewport(int width, int height, bool phone, std::string* why) {
  json ignored;
  return call("Emulation.setDeviceMetricsOverride",
              {{"width", width},
               {"height", height},
               {"deviceScaleFactor", phone ? 2 : 1},
               {"mobile", phone}},
              &ignored, why) &&
         call("Emulation.setTouchEmulationEnabled", {{"enabled", phone}}, &ignored, why);
}

bool Browser::set_scripts(bool enabled, std::string* why) {
  json ignored;
  // The protocol's switch says "disabled", hence the negation.
  return call("Emulation.setScriptExecutionDisabled", {{"value", !enabled}}, &ignored, why);
}

bool Browser::screenshot(const std::string& path, int* width, int* height, std::string* why) {
  json result;
  if (!call("Page.captureScreenshot", {{"format", "png"}}, &result, why)) return false;
  std::string png = base64_decoded(result.value("data", ""));
  // A PNG has an 8-byte signature, a 4-byte chunk length, "IHDR" at 12, then width at 16 and
  // height at 20, so 24 bytes are needed. Missing data decodes to nothing and fails here, before
  // the sizes or the file are written.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0 || png.compare(12, 4, "IHDR") != 0) {
    *why = "the screenshot is not a PNG";
    return false;
  }
  *width = int(big_endian(png, 16));
  *height = int(big_endian(png, 20));
  std::ofstream(path, std::ios::binary) << png;
  return true;
}
