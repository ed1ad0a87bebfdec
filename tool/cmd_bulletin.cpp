/*
 * Reads the door's data once, turns its ranked players into bulletin bytes and sends them to
 * io.out or to a named file.
 */
#include "tool/bulletin.h"
#include "tool/commands.h"
#include "tool/door_snapshot.h"
#include "tool/file_replace.h"

int run_bulletin(const BulletinArgs& args, Streams io) {
  DoorSnapshot snapshot;
  int status = read_door_snapshot(BankReading::kNone, &snapshot, io);
  if (status != 0) return status;
  std::string bytes =
      bulletin_text(snapshot.settings.board, rank_players(snapshot.players, args.top), args.format);
  if (args.output.empty() || args.output == "-") {
    // Buffered output can fail as late as the flush, so both calls must succeed before 0 is
    // returned.
    if (std::fwrite(bytes.data(), 1, bytes.size(), io.out) != bytes.size() ||
        std::fflush(io.out) != 0) {
      std::fprintf(io.err, "trivia-db: writing the bulletin failed\n");
      return 2;
    }
    return 0;
  }
  std::string why;
  if (!replace_file(args.output, bytes, &why)) {
    std::fprintf(io.err, "trivia-db: %s; the bulletin was not written\n", why.c_str());
    return 2;
  }
  return 0;
}
