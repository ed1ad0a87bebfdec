// Makes the table layer's .DB writes fail when the bytes written contain a
// chosen text, so that a screen meets a failed add or update. Writes are
// refused through both seams a .DB write can take: the record files' own
// (db_file.h) and that of every database file (file_io.h), there only for
// files opened under a name ending in ".DB" after the call, so that index
// and journal writes go through.
#pragma once

#include <string>

// From now on every .DB write whose bytes contain `text` fails (and writes
// nothing); an empty text puts the system's file services back.
void fail_db_writes_containing(const std::string& text);
