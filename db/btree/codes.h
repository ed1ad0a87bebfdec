// Numbers that the index engine reports through its error variables:
// operation numbers (bt_operation), error kinds (bt_error_kind), error sites
// (bt_error_site) and the page pool's own codes (bt_pool_error).
#pragma once

#include <cstdint>

#include "db/btree/format.h"

// bt_operation: the entry point last called.
enum BtOperation : int16_t {
  kOpInit = 1,
  kOpShutdown = 2,
  kOpClose = 3,
  kOpCreate = 4,
  kOpFlush = 5,
  kOpOpen = 6,
  kOpLast = 8,
  kOpNext = 9,
  kOpPrev = 10,
  kOpCurrent = 11,
  kOpCurrentKey = 12,
  kOpCurrentKeyLength = 13,
  kOpInsert = 14,
  kOpDelete = 15,
  kOpReplace = 16,
  kOpFind = 17,
  kOpFindEntry = 18,
  kOpPageSize = 22,
  kOpBegin = 23,
  kOpCommit = 24,
  kOpRollback = 25,
  kOpHoldLimit = 26,
  kOpFileFacts = 27,
};

// bt_error_kind: what went wrong.
enum BtErrorKind : int16_t {
  kErrNone = 0,
  kErrCreate = 1,         // the index file could not be created
  kErrOpen = 2,           // could not be opened or attached to the pool
  kErrNoPool = 3,         // the engine is not initialised
  kErrPoolState = 4,      // init: pool exists; shutdown: pool not destroyed cleanly
  kErrNoMemory = 5,       // out of memory
  kErrPageGet = 6,        // a page could not be obtained from the pool
  kErrPageNew = 7,        // a buffer for a new page could not be obtained
  kErrPageWrite = 8,      // a page could not be written (or put back dirty)
  kErrPagePut = 9,        // a page could not be put back
  kErrFlushPages = 10,    // the file's dirty pages could not all be written
  kErrDetach = 11,        // the file could not be detached at close
  kErrCheckWord = 12,     // the header's check word does not match
  kErrPageTooLarge = 13,  // the file's page size exceeds the pool's buffers
  kErrBadFile = 14,       // the handle's file is not an open index file
  kErrBadHandle = 15,     // the handle is not an open handle
  kErrCursorSlot = 16,    // the cursor's slot lies outside its page
  kErrDuplicateKey = 17,  // duplicate key refused
  kErrEntryExists = 18,   // the entry (key and record number) already exists
  kErrEmpty = 19,         // the index is empty
  kErrDamaged = 20,       // damaged tree (free page reached, bad links or layout)
  kErrNotFound = 21,      // the entry was not found
  kErrLocked = 22,        // another program has the file open
  kErrTransaction = 23,   // begin inside a transaction, commit or rollback outside one
  kErrJournal = 24,       // the rollback journal could not be written, synced or replayed
  kErrRolledBack = 25,    // a call failed inside the transaction, which was rolled back
  kErrReadOnly = 26,      // the file was opened for reading only
};

// bt_error_site: which step failed.
enum BtErrorSite : int16_t {
  kSiteNone = 0,
  kSiteCreateFile = 1,
  kSiteOpenFile = 2,
  kSiteShutdownNoPool = 3,
  kSitePoolSetup = 4,
  kSitePoolDestroy = 5,
  kSiteSharedAlloc = 6,
  kSiteReadHeader = 7,
  kSiteWriteHeader = 8,
  kSiteCreateHeader = 9,
  kSiteValidate = 10,
  kSiteHandleAlloc = 11,
  kSiteCurrentRecord = 13,
  kSiteLast = 14,
  kSiteCurrentKey = 15,
  kSiteNext = 16,
  kSitePrev = 17,
  kSiteDetach = 18,
  kSiteFindCompare = 19,
  kSiteTreeSearch = 20,
  kSitePageInsert = 21,
  kSiteFirstEntry = 22,
  kSiteAllocate = 23,
  kSiteLeftmostLink = 24,
  kSiteDeleteEmpty = 25,
  kSiteDeleteFreeRoot = 26,
  kSiteDeleteLeaf = 27,
  kSiteRightShift = 28,
  kSiteLeftShift = 29,
  kSiteDeleteChild = 30,
  kSiteLeftmostLeaf = 31,
  kSiteRightLink = 32,
  kSiteLeftLink = 33,
  kSiteSplitMove = 34,
  kSiteMergeMove = 35,
  kSiteBranchLeftmostMove = 36,
  kSiteRootGrowth = 38,
  kSiteSeparatorRepair = 42,
  kSiteMergedSize = 45,
  kSiteRebalance = 46,
  kSiteMergePage = 47,
  kSiteRootShrink = 48,
  kSiteFlushPages = 49,
  kSiteLock = 50,
  kSiteJournal = 51,
  kSiteTransaction = 52,
  kSiteCommit = 53,
  kSiteRollback = 54,
};

// bt_pool_error: result of the last page pool call.
enum BtPoolError : int16_t {
  kPoolOk = 0,
  kPoolNotLive = 1,       // the pool is not a live pool
  kPoolNoMemory = 2,      // out of memory
  kPoolAllPinned = 3,     // no buffer available: every buffer is pinned
  kPoolIo = 4,            // a page read or write failed, or the file could not be opened
  kPoolBadPage = 5,       // a page read from the file failed the file's content check
  kPoolStillPinned = 6,   // a page of the file was still pinned when it was closed
  kPoolPageTooLarge = 7,  // the file's page size exceeds the pool's buffer size
  kPoolNotOpen = 8,       // the paged file is not open
};

// Engine limits and defaults (the format's own are in format.h).
constexpr int kDefaultPageSize = 512;
constexpr int kDefaultBufferCount = 5;
constexpr int kMinBufferCount = 4;
// A buffer below this size means the default page size instead: it could
// not hold the header of page 0.
constexpr int kMinBufferSize = kHeaderSize;
