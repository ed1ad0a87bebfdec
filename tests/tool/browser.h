// A real browser for the tests of the pages trivia-db writes: Debian's
// headless Chromium, started fresh (its own empty profile, no network
// services) and driven over the DevTools protocol on a pair of pipes
// (--remote-debugging-pipe: JSON messages, each ended by a NUL byte).
#pragma once

#include <sys/types.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <string>

class Browser {
 public:
  Browser() = default;
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;
  ~Browser();

  // The browser program: $TRIVIA_CHROMIUM, else chromium on the PATH; ""
  // when there is none.
  static std::string program();

  // Starts the browser and attaches to its page. False with *why.
  bool start(std::string* why);

  // Sends one command to the page and waits for its answer. False with
  // *why on an error answer, a browser that went away or a time-out.
  bool call(const std::string& method, const nlohmann::json& params, nlohmann::json* result,
            std::string* why);

  // Opens url and waits until the page has loaded.
  bool open(const std::string& url, std::string* why);
  // The value of a JavaScript expression evaluated in the page (null when
  // it fails; *why says why when given).
  nlohmann::json evaluate(const std::string& expression, std::string* why = nullptr);
  // Types text into the focused element, one key at a time.
  bool type(const std::string& text, std::string* why);
  // Sets the page's width and height in CSS pixels (a phone's: touch and a
  // device scale of 2; else a desktop's).
  bool set_viewport(int width, int height, bool phone, std::string* why);
  // Turns the page's own scripts off (or on again) for the next load.
  bool set_scripts(bool enabled, std::string* why);
  // A PNG of what the page's viewport shows, written to path; its width
  // and height in pixels.
  bool screenshot(const std::string& path, int* width, int* height, std::string* why);

 private:
  bool send(const nlohmann::json& message, std::string* why);
  // Reads messages until the answer to id comes (events are queued).
  bool answer(int id, nlohmann::json* message, std::string* why);
  bool wait_event(const std::string& method, std::string* why);
  bool read_message(nlohmann::json* message, std::string* why);
  bool call_on(const std::string& session, const std::string& method, const nlohmann::json& params,
               nlohmann::json* result, std::string* why);
  void stop();

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string profile_;
  std::string session_;
  std::string pending_;  // bytes read after the last whole message
  std::deque<nlohmann::json> events_;
  int next_id_ = 1;
};
