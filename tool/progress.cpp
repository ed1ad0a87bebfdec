/*
 * Redraws a single terminal line in place as a long operation advances, and erases it on
 * destruction.
 */
#include "tool/progress.h"

#include <unistd.h>

Progress::Progress(std::FILE* err, const std::string& what, size_t total)
    : err_(err), what_(what), total_(total) {
  // A zero total stays hidden, which also keeps step() from dividing by zero.
  shown_ = err_ != nullptr && isatty(fileno(err_)) && total_ > 0;
}

Progress::~Progress() {
  if (shown_ && last_percent_ >= 0) std::fprintf(err_, "\r\033[K");
}

void Progress::step(size_t done) {
  if (!shown_) return;
  int percent = int(done * 100 / total_);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  std::fprintf(err_, "\r%s: %zu of %zu (%d%%)", what_.c_str(), done, total_, percent);
  std::fflush(err_);
}
