// How a table name becomes the paths of its two files.
//
// "\" and "/" both separate directories. A leading drive ("C:") is refused.
// The directory part (relative to the current directory, or absolute) keeps
// its letter case and has "." and ".." resolved; the base name (1 to 8
// characters) is upper-cased, and any extension (at most 4 characters with
// its dot) is replaced by the file's own: "data/userfile" and
// "data/USERFILE.XYZ" both give <cwd>/data/USERFILE.DB.
#pragma once

#include <cstddef>

// Writes the canonical path of the table file with extension ext (".DB" or
// ".IDX") into out (out_size bytes). false when name gives no valid path or
// the result does not fit out or the system's path limit.
bool table_file_path(const char* name, const char* ext, char* out, size_t out_size);

// When path names no existing file but its directory holds one whose name
// differs from the path's last part only in letter case (files copied from
// a case-blind disk), puts that name in place of the last part. With
// several such files the one first in byte order is chosen.
void resolve_letter_case(char* path);

// Byte-wise comparison with a-z folded to A-Z; 0 when equal.
int ascii_casecmp(const char* a, const char* b);
