// Writing what trivia-db makes for others to read (a bulletin a board
// shows, a web site it serves) so that no reader ever sees half of it: a
// file is written under a temporary name beside its place and renamed
// over it; a directory is written whole beside its place and swapped in.
#pragma once

#include <string>
#include <vector>

// Writes bytes to path through a temporary file in the same directory
// (synced, then renamed over path). The file gets the mode a new file
// would (0666 less the umask). False with *why when it fails; path is
// then as it was and no temporary file is left.
bool replace_file(const std::string& path, const std::string& bytes, std::string* why);

// Whether dir may be replaced by a directory of `owned` files: it does not
// exist, or it is a directory holding nothing but files named in `owned`
// (what an earlier run wrote). False with *why otherwise, or when it
// cannot be read.
bool replaceable_directory(const std::string& dir, const std::vector<std::string>& owned,
                           std::string* why);

// One file of a directory written whole.
struct NamedFile {
  std::string name;  // a plain file name, no directory part
  std::string bytes;
};

// Makes dir hold exactly `files`: they are written into a new temporary
// directory beside dir, which then takes dir's place in one step (an
// existing dir is swapped out and removed). Unless replaceable_directory
// allows it, nothing is written: a directory of other files (a board's
// whole web root) is never replaced.
// False with *why when it fails; dir is then as it was and no temporary
// directory is left.
bool replace_directory(const std::string& dir, const std::vector<NamedFile>& files,
                       const std::vector<std::string>& owned, std::string* why);
