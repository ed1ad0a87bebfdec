/*
 * Tests whether the directory may be replaced before reading any table, so a refused target costs
 * no snapshot, then builds the files from the snapshot and puts them in place.
 */
#include "tool/commands.h"
#include "tool/door_snapshot.h"
#include "tool/file_replace.h"
#include "tool/site.h"

int run_site(const std::string& dir, bool with_questions, Streams io) {
  std::string why;
  if (!replaceable_directory(dir, site_file_names(), &why)) {
    std::fprintf(io.err, "trivia-db: %s; nothing was written\n", why.c_str());
    return 1;
  }
  DoorSnapshot snapshot;
  int status = read_door_snapshot(with_questions ? BankReading::kQuestions : BankReading::kCounts,
                                  &snapshot, io);
  if (status != 0) return status;
  if (!replace_directory(dir, site_files(snapshot, with_questions), site_file_names(), &why)) {
    std::fprintf(io.err, "trivia-db: %s; nothing was written\n", why.c_str());
    // Unlike the refusal above, this failure exits with 2.
    return 2;
  }
  return 0;
}
