// What a commit promises against a power cut, chosen once for the process
// (file_io_set_sync, tbl_set_sync; TRIVIA_DB_SYNC in the environment).
// Every promise keeps every guarantee against a killed program and a failed
// call; they differ only in what a power cut may take. journal.h's write
// order says which syncs each one makes and why.
#pragma once

enum class SyncPromise {
  // No syncs: a power cut may leave a table damaged (bulk work where a
  // power cut can be ruled out, test runs).
  kOff,
  // A power cut may lose the last commit, never more, and never leaves a
  // table damaged or half changed; closing the table makes every commit
  // durable.
  kSafe,
  // A commit that returned survives a power cut (the default).
  kDurable,
};
