// A key pointer that is null while its length is not: every entry point
// that takes a key refuses it cleanly and changes nothing.
#include <gtest/gtest.h>

#include "db/btree/tree.h"
#include "tests/db/btree/engine_fixture.h"

namespace {

using NullKey = EngineTest;

TEST_F(NullKey, RefusedWithoutTouchingTheTree) {
  std::string path = dir.path("null.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(insert(f, "abc", 1), 1);
  int32_t rec = 0;

  // Kind 0 means the call fails without an error kind, as an over-long key
  // does.
  struct Case {
    const char* name;
    int (*call)(IndexFile*);
    BtErrorKind kind;
    BtErrorSite site;
  } cases[] = {
      {"insert", [](IndexFile* h) { return bt_insert(h, nullptr, 3, 2, 1); }, kErrNone, kSiteNone},
      {"delete", [](IndexFile* h) { return bt_delete(h, nullptr, 3, 1); }, kErrNotFound,
       kSiteDeleteLeaf},
      {"replace old", [](IndexFile* h) { return bt_replace(h, nullptr, 3, 1, "abd", 3, 2, 1); },
       kErrNotFound, kSiteTreeSearch},
      {"replace new", [](IndexFile* h) { return bt_replace(h, "abc", 3, 1, nullptr, 3, 2, 1); },
       kErrNone, kSiteNone},
      {"find",
       [](IndexFile* h) {
         int32_t r = 0;
         return bt_find(h, nullptr, 3, &r);
       },
       kErrNotFound, kSiteTreeSearch},
  };
  for (const Case& c : cases) {
    bt_error_kind = kErrNone;
    bt_error_site = kSiteNone;
    EXPECT_EQ(c.call(f), -1) << c.name;
    EXPECT_EQ(bt_error_kind, c.kind) << c.name;
    EXPECT_EQ(bt_error_site, c.site) << c.name;
  }

  ASSERT_EQ(find(f, "abc", &rec), 2);
  EXPECT_EQ(rec, 1);
  EXPECT_EQ(bt_next(f, &rec), kBtAtEnd);  // the only entry
  EXPECT_EQ(bt_close(f), 1);
}

}  // namespace
