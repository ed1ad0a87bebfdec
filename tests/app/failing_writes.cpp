#include "tests/app/failing_writes.h"

#include <algorithm>

#include "db/table/db_io.h"

namespace {

std::string refused;
DbFileOps ops;

int64_t refusing_write(int fd, const void* buffer, int64_t count) {
  const char* bytes = static_cast<const char*>(buffer);
  if (std::search(bytes, bytes + count, refused.begin(), refused.end()) != bytes + count) return -1;
  return db_system_file_ops.write(fd, buffer, count);
}

}  // namespace

void fail_db_writes_containing(const std::string& text) {
  refused = text;
  if (text.empty()) {
    db_set_file_ops(nullptr);
    return;
  }
  ops = db_system_file_ops;
  ops.write = refusing_write;
  db_set_file_ops(&ops);
}
