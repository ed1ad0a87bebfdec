// The promise TRIVIA_DB_SYNC names: only the exact words of the weaker
// promises weaken it; a misspelt one keeps every commit durable.
#include <gtest/gtest.h>

#include "db/journal/file_io.h"

namespace {

TEST(SyncPromiseTest, OnlyTheExactWeakerNamesWeakenThePromise) {
  struct Case {
    const char* setting;
    SyncPromise promise;
  } cases[] = {
      {nullptr, SyncPromise::kDurable},   {"", SyncPromise::kDurable},
      {"durable", SyncPromise::kDurable}, {"off", SyncPromise::kOff},
      {"safe", SyncPromise::kSafe},       {"OFF", SyncPromise::kDurable},
      {"Safe", SyncPromise::kDurable},    {"safe ", SyncPromise::kDurable},
      {"of", SyncPromise::kDurable},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sync_promise_named(c.setting), c.promise) << (c.setting ? c.setting : "(none)");
}

}  // namespace
