// Transactions of the table layer. One journal, NAME.JNL, covers the
// table's .DB and .IDX files; the index engine runs the .IDX file inside the
// table's transactions (table_link.h). A transaction keeps its .DB writes in
// the table's cache and its index pages dirty in the pool; the commit saves
// the originals of both in the journal, makes the journal durable, writes
// both files, syncs them and removes the journal. A rollback writes back
// whatever reached the files and drops the cache and the changed pages; the
// index positions, the list of indexes and the end of the records are put
// back as they were at the start.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/btree/table_link.h"
#include "db/journal/file_io.h"
#include "db/journal/journal.h"
#include "db/table/db_cache.h"
#include "db/table/db_file.h"
#include "db/table/record_file.h"
#include "db/table/table.h"
#include "db/table/table_index_make.h"
#include "db/table/table_internal.h"

namespace {

IndexFile* idx_of(const Table* table) {
  return table->journal && table->directory_handle ? table->directory_handle : nullptr;
}

int start(Table* table, int state) {
  clear_problem();
  errno = 0;  // a failure's reason is its own, not one left from before
  if (table->read_only) {
    tbl_error = kTblReadOnly;
    return kTblFailed;
  }
  if (jnl_broken(table->journal) || jnl_begin(table->journal) < 0) {
    tbl_error = kTblJournal;
    return kTblFailed;
  }
  if (db_cache_begin(table->cache) != kTblDone) {
    jnl_rollback(table->journal);
    tbl_error = kTblDbIo;
    return kTblFailed;
  }
  if (IndexFile* idx = idx_of(table)) bt_txn_mark(idx);
  for (TableIndex* index = table->indexes; index; index = index->next) {
    index->saved_state = index->state;
    index->saved_position = index->position;
  }
  table->saved_indexes = table->indexes;
  table->saved_data_end = table->data_end;
  table->txn = state;
  return kTblDone;
}

// The base name of one of the table's files: its .DB, its .IDX or its
// journal (ext ".DB", ".IDX", ".JNL"), for a message.
void file_name(const Table* table, const char* ext, char* out, size_t size) {
  const char* slash = std::strrchr(table->db_path, '/');
  const char* base = slash ? slash + 1 : table->db_path;
  size_t stem = std::strlen(base) - 3;
  std::snprintf(out, size, "%.*s%s", int(stem), base, ext);
}

// Notes for tbl_error_detail which file a failed step of the transaction
// was on and why (the journal's own failure first, else the file the code
// names), unless something is noted already or errno says nothing.
void note_failure(const Table* table, int code, int error) {
  if (tbl_error_detail()[0]) return;
  const char* ext = code == kTblDbIo ? ".DB" : code == kTblEngine ? ".IDX" : ".JNL";
  if (int journal_error = jnl_failure(table->journal)) {
    ext = ".JNL";
    error = journal_error;
  }
  if (error == 0) return;
  char name[32];
  file_name(table, ext, name, sizeof name);
  note_problem(name, std::strerror(error));
}

// Undoes the running transaction; keeps tbl_error as the failed call set it
// unless the journal itself could not roll back: the change is then in
// doubt (kTblInDoubt) until the next open finishes it.
void roll_back(Table* table, int state_after) {
  int error = errno;
  if (tbl_error == kTblDbIo || tbl_error == kTblEngine || tbl_error == kTblJournal)
    note_failure(table, tbl_error, error);
  bool replayed = jnl_written(table->journal);
  int r = jnl_rollback(table->journal);
  db_forget_reads();  // what reached the .DB file was written back
  db_cache_end(table->cache);
  if (IndexFile* idx = idx_of(table)) bt_txn_undo(idx, replayed);
  // Indexes made inside the transaction are gone from the file again.
  while (table->indexes && table->indexes != table->saved_indexes) {
    TableIndex* index = table->indexes;
    table->indexes = index->next;
    --table->index_count;
    release_index(index);
  }
  for (TableIndex* index = table->indexes; index; index = index->next) {
    index->state = index->saved_state;
    index->position = index->saved_position;
  }
  table->data_end = table->saved_data_end;
  table->txn = state_after;
  if (r < 0) tbl_error = kTblInDoubt;
}

int commit(Table* table) {
  IndexFile* idx = idx_of(table);
  int16_t code = kTblOk;
  int db_chunks = db_cache_stage(table->cache);
  int pages = db_chunks < 0 ? -1 : (idx ? bt_txn_stage(idx) : 0);
  if (db_chunks < 0 || pages < 0) {
    code = db_chunks < 0 ? kTblDbIo : kTblJournal;
  } else if (db_chunks + pages > 0 || jnl_written(table->journal)) {
    if (jnl_prepare(table->journal) < 0)
      code = kTblJournal;
    else if (db_cache_flush(table->cache) != kTblDone)
      code = kTblDbIo;
    else if (idx && bt_txn_write(idx) < 0)
      code = kTblEngine;
    else if (jnl_commit(table->journal) < 0)
      code = kTblJournal;
  } else {
    jnl_commit(table->journal);
  }
  if (code != kTblOk) {
    tbl_error = code;
    roll_back(table, kTableTxnNone);
    return kTblFailed;
  }
  db_cache_end(table->cache);
  table->txn = kTableTxnNone;
  return kTblDone;
}

}  // namespace

int txn_setup(Table* table, const char* journal_path) {
  table->data_end = -1;
  table->journal = jnl_new(journal_path);
  if (table->journal) {
    table->db_slot = jnl_add_file(table->journal, table->db_file, kJournalRecords, kDbChunk);
    table->cache = db_cache_new(table->db_file, table->journal, table->db_slot);
  }
  if (!table->journal || table->db_slot < 0 || !table->cache) {
    tbl_error = kTblNoMemory;
    return kTblFailed;
  }
  if (table->directory_handle &&
      bt_join_journal(table->directory_handle, table->journal) != kBtOk) {
    tbl_error = kTblNoMemory;
    return kTblFailed;
  }
  return kTblDone;
}

void txn_teardown(Table* table) {
  if (table->journal && jnl_active(table->journal)) roll_back(table, kTableTxnNone);
  table->txn = kTableTxnNone;
  db_cache_free(table->cache);
  table->cache = nullptr;
}

void txn_free_journal(Table* table) {
  jnl_free(table->journal);
  table->journal = nullptr;
}

int txn_enter(Table* table) {
  if (table->txn == kTableTxnFailed) {
    tbl_error = kTblRolledBack;
    return kTblFailed;
  }
  if (table->txn == kTableTxnExplicit) return kTblDone;
  return start(table, kTableTxnCall);
}

int txn_leave(Table* table, int result) {
  if (table->txn == kTableTxnCall) {
    if (result == kTblDone) return commit(table);
    roll_back(table, kTableTxnNone);
    return kTblFailed;
  }
  if (table->txn == kTableTxnExplicit && result == kTblFailed) roll_back(table, kTableTxnFailed);
  return result;
}

int tbl_begin(Table* table) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return kTblFailed;
  if (table->txn != kTableTxnNone) {
    tbl_error = kTblTransaction;
    return kTblFailed;
  }
  return start(table, kTableTxnExplicit);
}

int tbl_commit(Table* table) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return kTblFailed;
  if (table->txn == kTableTxnFailed) {
    table->txn = kTableTxnNone;
    tbl_error = kTblRolledBack;
    return kTblFailed;
  }
  if (table->txn != kTableTxnExplicit) {
    tbl_error = kTblTransaction;
    return kTblFailed;
  }
  return commit(table);
}

int tbl_rollback(Table* table) {
  tbl_error = kTblOk;
  if (!valid_table(table)) return kTblFailed;
  if (table->txn == kTableTxnFailed) {
    table->txn = kTableTxnNone;
    return kTblDone;
  }
  if (table->txn != kTableTxnExplicit) {
    tbl_error = kTblTransaction;
    return kTblFailed;
  }
  roll_back(table, kTableTxnNone);
  return tbl_error == kTblOk ? kTblDone : kTblFailed;
}

void tbl_set_sync(SyncPromise promise) {
  file_io_set_sync(promise);
}

SyncPromise tbl_sync() {
  return file_io_promise();
}

void tbl_set_durable(bool durable) {
  file_io_set_sync(durable ? SyncPromise::kDurable : SyncPromise::kOff);
}
