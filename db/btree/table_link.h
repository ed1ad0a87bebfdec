// How a table layer runs the index file of a table inside its own
// transactions, so that one journal covers the table's .DB and .IDX files
// and one commit makes both durable. Once joined, the engine's writing calls
// on the file stop making transactions of their own; the table begins them
// (jnl_begin, then bt_txn_mark), commits them (bt_txn_stage, jnl_prepare,
// its own writes and bt_txn_write, jnl_commit) and rolls them back
// (jnl_rollback, then bt_txn_undo). bt_begin / bt_commit / bt_rollback are
// refused (kind 23) on a joined file.
#pragma once

#include "db/btree/btree.h"

struct Journal;
struct SharedIndexFile;

// Joins the file of `file` (all its handles) into `journal`, which the
// caller owns and which outlives the file; the engine's own journal is
// freed. 1, or -1 (kind 23 inside a transaction, 24 when the journal has no
// room).
int bt_join_journal(IndexFile* file, Journal* journal);

// At the start of the caller's transaction: remembers the header image and
// every cursor on the file. 1 or -1.
int bt_txn_mark(IndexFile* file);

// Saves in the journal the original of every dirty page of the file and of
// page 0 when the header changed. The number of pages to be written (0:
// nothing changed), or -1 (kind 24).
int bt_txn_stage(IndexFile* file);

// Writes every dirty page and the header (after jnl_prepare). 1 or -1.
int bt_txn_write(IndexFile* file);

// After the journal rolled the files back: gives up the changed buffers
// (every buffer of the file when `replayed`, i.e. when something had reached
// the file) and puts the header image and every cursor back as marked.
int bt_txn_undo(IndexFile* file, bool replayed);

// The same staging and writing for the engine's own commits.
int bt_txn_stage_file(SharedIndexFile* sf);
int bt_txn_write_file(SharedIndexFile* sf);
