// A copy of every table of the data directory as one consistent set, and
// putting a set back: what trivia-db backup and restore do, and what
// import and load do first with --backup.
#pragma once

#include <string>
#include <vector>

#include "tool/commands.h"
#include "tool/on_disk.h"

// The tables (.DB files, with their .IDX files) of directory `dir`, as
// TableFiles with paths inside it; sorted by name.
std::vector<TableFiles> tables_in(const std::string& dir);

// Copies every table of the current directory into `dest` (made when it
// does not exist; it must hold no table yet) while shared locks on all of
// them keep every writer out. The exit status, said on err: 0 copied, 2
// when a table is being written by another program or left an interrupted
// change behind, or a file cannot be read or written (dest is then left
// without a partial set).
int backup_tables(const std::string& dest, Streams io);

// What import and load do before they write to `table`: with `backup`
// given, the backup of every table into it (its exit status, 0 when done);
// without, a line on err naming the backup command when the table holds
// records already (0).
int backup_before_writing(const std::string& table, const std::string& backup, Streams io);
