// Transactions of the index engine. Every writing call runs inside one: its
// own (kTxnCall), the caller's bt_begin .. bt_commit (kTxnExplicit), or a
// table's when the table joined the file into its journal. Changed pages
// stay in the pool, dirty, until the commit; a page the pool must write back
// earlier has its original saved in the journal first (the write hook).
//
// Commit: save the original of every dirty page and of page 0 when the
// header changed; make the journal durable; write the pages and the header;
// sync the file and remove the journal. Rollback: the journal writes back
// whatever reached the file, the pool gives up the changed buffers (every
// buffer of the file when something reached it) and the header image and
// every cursor on the file are put back as they were at the start.
#include <unistd.h>

#include <cstring>

#include "db/btree/summary.h"
#include "db/btree/table_link.h"
#include "db/btree/tree.h"
#include "db/journal/file_io.h"
#include "db/journal/file_lock.h"
#include "db/journal/journal.h"

namespace {

// Failures noted by bt_fail when the running call entered its transaction:
// a call that fails without a new one was refused before it changed
// anything (a key too long).
uint32_t fails_at_enter = 0;

bool save_page(void* context, uint32_t page) {
  auto* sf = static_cast<SharedIndexFile*>(context);
  return jnl_save(sf->journal, sf->journal_slot, int64_t(page) * sf->page_size, sf->page_size) == 1;
}

// The pool's write hook: inside a transaction no page reaches the file
// before its original is durable in the journal.
bool before_page_write(void* context, uint32_t page) {
  auto* sf = static_cast<SharedIndexFile*>(context);
  if (!sf->journal || !jnl_active(sf->journal)) return true;
  // A page not saved yet costs a sync of the journal before it may be
  // written; when syncs are made, the originals of every other dirty page
  // of the file go into that same sync, so that their write-backs later in
  // the transaction cost none.
  if (file_io_syncs() &&
      jnl_unsaved(sf->journal, sf->journal_slot, int64_t(page) * sf->page_size) &&
      bt_file_for_each_dirty(sf->file, save_page, sf) < 0)
    return false;
  return save_page(sf, page) && jnl_prepare(sf->journal) == 1;
}

void mark(SharedIndexFile* sf) {
  sf->before = header_image(sf);
  bt_file_take_write_failure(sf->file);
  bt_file_set_hold(sf->file, true);
  for (IndexFile* h = bt_engine.handles; h; h = h->next) {
    if (h->shared != sf) continue;
    h->saved_state = h->cursor_state;
    h->saved_page = h->cursor_page;
    h->saved_slot = h->cursor_slot;
  }
}

void restore(SharedIndexFile* sf, bool replayed) {
  bt_file_discard(sf->file, !replayed);
  bt_file_set_hold(sf->file, false);
  // The pool gave up the changed pages; what the page summary says of them
  // (and of any page the journal wrote back) no longer holds.
  summary_forget(sf);
  const HeaderImage& b = sf->before;
  static_cast<HeaderImage&>(*sf) = b;
  if (replayed) sf->disk = b;
  sf->changes++;
  for (IndexFile* h = bt_engine.handles; h; h = h->next) {
    if (h->shared != sf) continue;
    h->cursor_state = h->saved_state;
    h->cursor_page = h->saved_page;
    h->cursor_slot = h->saved_slot;
  }
}

// A failure that changed nothing, so that no rollback is needed.
bool refusal(int kind) {
  return kind == kErrDuplicateKey || kind == kErrEntryExists || kind == kErrEmpty ||
         kind == kErrNotFound;
}

int begin_own(SharedIndexFile* sf, int state) {
  if (!sf->journal || jnl_begin(sf->journal) < 0) return bt_fail(kErrJournal, kSiteTransaction);
  mark(sf);
  sf->txn = state;
  return 1;
}

int rollback_own(SharedIndexFile* sf) {
  bool replayed = jnl_written(sf->journal);
  int r = jnl_rollback(sf->journal);
  restore(sf, replayed);
  sf->txn = kTxnNone;
  return r < 0 ? bt_fail(kErrJournal, kSiteRollback) : 1;
}

int commit_own(SharedIndexFile* sf) {
  int staged = bt_txn_stage_file(sf);
  bool ok = staged >= 0;
  if (ok && (staged > 0 || jnl_written(sf->journal))) {
    if (jnl_prepare(sf->journal) < 0) ok = bt_fail(kErrJournal, kSiteCommit) > 0;
    if (ok) ok = bt_txn_write_file(sf) > 0;
    if (ok && jnl_commit(sf->journal) < 0) ok = bt_fail(kErrJournal, kSiteCommit) > 0;
  } else if (ok) {
    jnl_commit(sf->journal);
  }
  if (!ok) {
    int16_t kind = bt_error_kind, site = bt_error_site;
    rollback_own(sf);
    bt_fail(kind, site);
    return -1;
  }
  bt_file_set_hold(sf->file, false);
  sf->txn = kTxnNone;
  return 1;
}

// Keeps the error variables of a failed call across its rollback.
void roll_back_failed_call(SharedIndexFile* sf, int state_after) {
  int16_t kind = bt_error_kind, site = bt_error_site;
  rollback_own(sf);
  sf->txn = state_after;
  bt_fail(kind, site);
}

}  // namespace

// --- staging and writing, shared with a table that joined the file -------------

int bt_txn_stage_file(SharedIndexFile* sf) {
  // A page write that failed inside the transaction fails its commit, even
  // when the pool went on with another buffer.
  if (bt_file_take_write_failure(sf->file)) return bt_fail(kErrPageWrite, kSiteCommit);
  int count = 0;
  struct Visit {
    SharedIndexFile* sf;
    int* count;
  } visit = {sf, &count};
  auto save = [](void* context, uint32_t page) {
    auto* v = static_cast<Visit*>(context);
    ++*v->count;
    return save_page(v->sf, page);
  };
  if (bt_file_for_each_dirty(sf->file, save, &visit) < 0) return bt_fail(kErrJournal, kSiteCommit);
  if (!header_equal(header_image(sf), sf->disk)) {
    if (!save_page(sf, 0)) return bt_fail(kErrJournal, kSiteCommit);
    ++count;
  }
  return count;
}

int bt_txn_write_file(SharedIndexFile* sf) {
  if (bt_file_flush(sf->file) < 0) return bt_fail(kErrFlushPages, kSiteCommit);
  bt_file_set_hold(sf->file, false);
  if (!header_equal(header_image(sf), sf->disk) && header_flush(sf) < 0) return -1;
  return 1;
}

// --- the file's own journal -----------------------------------------------------------

int txn_attach(SharedIndexFile* sf, const char* path) {
  char journal_path[4096];
  if (!jnl_path_for(path, journal_path, sizeof journal_path))
    return bt_fail(kErrJournal, kSiteJournal);
  int fd = bt_file_descriptor(sf->file);
  // The engine holds the index file only: a journal that names a table's
  // records too is the table's to roll back, and this open fails.
  JournalRecovery own;
  own.fd[kJournalIndex] = fd;
  const char* slash = std::strrchr(path, '/');
  own.name[kJournalIndex] = slash ? slash + 1 : path;
  bool hot = access(journal_path, F_OK) == 0;
  if (hot && sf->read_only && file_lock(fd, true) != 1) return bt_fail(kErrLocked, kSiteLock);
  int recovered = hot ? jnl_recover(journal_path, &own) : kJnlNone;
  if (hot && sf->read_only) file_lock(fd, false);
  if (recovered < 0) return bt_fail(kErrJournal, kSiteJournal);
  sf->journal = jnl_new(journal_path);
  if (!sf->journal) return bt_fail(kErrNoMemory, kSiteJournal);
  sf->journal_slot = jnl_add_file(sf->journal, fd, kJournalIndex, sf->page_size);
  if (sf->journal_slot < 0) {
    txn_detach(sf);
    return bt_fail(kErrNoMemory, kSiteJournal);
  }
  sf->joined = false;
  sf->txn = kTxnNone;
  bt_file_set_write_hook(sf->file, before_page_write, sf);
  return 1;
}

void txn_detach(SharedIndexFile* sf) {
  if (!sf->joined) jnl_free(sf->journal);
  sf->journal = nullptr;
  sf->joined = false;
}

bool txn_running(const SharedIndexFile* sf) {
  if (sf->joined) return jnl_active(sf->journal);
  return sf->txn != kTxnNone;
}

int txn_abandon(SharedIndexFile* sf) {
  if (sf->joined) return 1;
  int r = 1;
  if (sf->txn == kTxnExplicit || sf->txn == kTxnCall) r = rollback_own(sf);
  sf->txn = kTxnNone;
  return r;
}

int txn_enter(IndexFile* h) {
  SharedIndexFile* sf = h->shared;
  fails_at_enter = bt_fail_count;
  if (sf->read_only) return bt_fail(kErrReadOnly, kSiteTransaction);
  // A joined file's calls belong to the table's transaction; one made
  // through the engine while the table runs none (another handle on the
  // table's index file) is its own transaction in the table's journal.
  if (sf->joined) return jnl_active(sf->journal) ? 1 : begin_own(sf, kTxnCall);
  if (sf->txn == kTxnFailed) return bt_fail(kErrRolledBack, kSiteTransaction);
  if (sf->txn == kTxnExplicit) return 1;
  return begin_own(sf, kTxnCall);
}

int txn_leave(IndexFile* h, int result) {
  SharedIndexFile* sf = h->shared;
  if (sf->joined && sf->txn != kTxnCall) return result;
  bool refused = result < 0 && (bt_fail_count == fails_at_enter || refusal(bt_error_kind));
  if (sf->txn == kTxnCall) {
    if (result >= 0 || refused) {
      int16_t kind = bt_error_kind, site = bt_error_site;
      if (commit_own(sf) < 0) return -1;
      if (refused) bt_fail(kind, site);
      return result;
    }
    roll_back_failed_call(sf, kTxnNone);
    return -1;
  }
  if (sf->txn == kTxnExplicit && result < 0 && !refused) roll_back_failed_call(sf, kTxnFailed);
  return result;
}

// --- explicit transactions --------------------------------------------------------------

int bt_begin(IndexFile* file) {
  bt_operation = kOpBegin;
  bt_error_kind = bt_error_site = 0;
  if (bt_validate(file) < 0) return -1;
  SharedIndexFile* sf = file->shared;
  if (sf->read_only) return bt_fail(kErrReadOnly, kSiteTransaction);
  if (sf->joined || sf->txn != kTxnNone) return bt_fail(kErrTransaction, kSiteTransaction);
  return begin_own(sf, kTxnExplicit);
}

int bt_commit(IndexFile* file) {
  bt_operation = kOpCommit;
  bt_error_kind = bt_error_site = 0;
  if (bt_validate(file) < 0) return -1;
  SharedIndexFile* sf = file->shared;
  if (!sf->joined && sf->txn == kTxnFailed) {
    sf->txn = kTxnNone;
    return bt_fail(kErrRolledBack, kSiteCommit);
  }
  if (sf->joined || sf->txn != kTxnExplicit) return bt_fail(kErrTransaction, kSiteTransaction);
  return commit_own(sf);
}

int bt_rollback(IndexFile* file) {
  bt_operation = kOpRollback;
  bt_error_kind = bt_error_site = 0;
  if (bt_validate(file) < 0) return -1;
  SharedIndexFile* sf = file->shared;
  if (!sf->joined && sf->txn == kTxnFailed) {
    sf->txn = kTxnNone;
    return 1;
  }
  if (sf->joined || sf->txn != kTxnExplicit) return bt_fail(kErrTransaction, kSiteTransaction);
  return rollback_own(sf);
}

// --- a table's journal ----------------------------------------------------------------------

int bt_join_journal(IndexFile* file, Journal* journal) {
  if (bt_validate(file) < 0) return -1;
  SharedIndexFile* sf = file->shared;
  if (sf->joined && sf->journal == journal) return 1;
  if (sf->joined || sf->txn != kTxnNone || !journal) return bt_fail(kErrTransaction, kSiteJournal);
  int slot = jnl_add_file(journal, bt_file_descriptor(sf->file), kJournalIndex, sf->page_size);
  if (slot < 0) return bt_fail(kErrJournal, kSiteJournal);
  jnl_free(sf->journal);
  sf->journal = journal;
  sf->journal_slot = slot;
  sf->joined = true;
  return 1;
}

int bt_txn_mark(IndexFile* file) {
  if (bt_validate(file) < 0) return -1;
  mark(file->shared);
  return 1;
}

int bt_txn_stage(IndexFile* file) {
  if (bt_validate(file) < 0) return -1;
  return bt_txn_stage_file(file->shared);
}

int bt_txn_write(IndexFile* file) {
  if (bt_validate(file) < 0) return -1;
  return bt_txn_write_file(file->shared);
}

int bt_txn_undo(IndexFile* file, bool replayed) {
  if (bt_validate(file) < 0) return -1;
  restore(file->shared, replayed);
  return 1;
}
