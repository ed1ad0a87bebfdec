// A progress line on standard error for long operations, shown only when
// standard error is a terminal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class Progress {
 public:
  Progress(std::FILE* err, const std::string& what, size_t total);
  ~Progress();
  void step(size_t done);

 private:
  std::FILE* err_;
  std::string what_;
  size_t total_;
  bool shown_ = false;
  int last_percent_ = -1;
};
