// Entry points: calling order, error kinds and sites, finds, cursor moves
// and reads, and several handles on one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "db/btree/tree.h"
#include "tests/db/btree/engine_fixture.h"

namespace {

using ApiTest = EngineTest;

TEST(EngineLifecycle, InitShutdownAndCallsWithoutAPool) {
  TempDir dir;
  std::string path = dir.path("x.idx");
  EXPECT_EQ(bt_page_size(), 0);
  // Without a pool the buffer size is 0, so the page-size check comes first.
  EXPECT_EQ(bt_create(path.c_str(), nullptr, 512), nullptr);
  EXPECT_EQ(bt_error_kind, kErrPageTooLarge);
  EXPECT_EQ(bt_error_site, kSiteCreateHeader);
  EXPECT_EQ(bt_open(path.c_str(), nullptr), nullptr);
  EXPECT_EQ(bt_error_kind, kErrNoPool);
  EXPECT_EQ(bt_error_site, kSiteOpenFile);
  EXPECT_EQ(bt_shutdown(), -1);
  EXPECT_EQ(bt_error_kind, kErrNoPool);
  EXPECT_EQ(bt_error_site, kSiteShutdownNoPool);

  ASSERT_EQ(bt_init(0, 0), 1);
  EXPECT_EQ(bt_operation, kOpInit);
  EXPECT_EQ(bt_page_size(), 512);
  EXPECT_EQ(bt_operation, kOpPageSize);
  EXPECT_EQ(bt_init(5, 512), -1);
  EXPECT_EQ(bt_error_kind, kErrPoolState);
  EXPECT_EQ(bt_error_site, kSitePoolSetup);

  // Shutdown flushes and closes every handle still open.
  IndexFile* a = bt_create(path.c_str(), nullptr, 512);
  IndexFile* b = bt_open(path.c_str(), nullptr);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(bt_insert(a, "k", 1, 7, 0), 1);
  EXPECT_EQ(bt_shutdown(), 1);
  EXPECT_EQ(bt_page_size(), 0);
  EXPECT_EQ(bt_shutdown(), -1);
  EXPECT_EQ(bt_error_site, kSiteShutdownNoPool);

  ASSERT_EQ(bt_init(3, 20), 1);  // at least four buffers of 512 bytes
  EXPECT_EQ(bt_page_size(), 512);
  IndexFile* c = bt_open(path.c_str(), nullptr);
  ASSERT_NE(c, nullptr);
  int32_t rec = 0;
  EXPECT_EQ(bt_find(c, "K", 1, &rec), kBtFound);
  EXPECT_EQ(rec, 7);
  EXPECT_EQ(bt_shutdown(), 1);
}

TEST_F(ApiTest, HandleValidationAndOpenFailures) {
  std::string path = dir.path("v.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(bt_close(f), 1);
  EXPECT_EQ(bt_close(f), -1);
  EXPECT_EQ(bt_operation, kOpClose);
  EXPECT_EQ(bt_error_kind, kErrBadHandle);
  EXPECT_EQ(bt_error_site, kSiteValidate);
  int32_t rec;
  EXPECT_EQ(bt_next(f, &rec), -1);
  EXPECT_EQ(bt_error_kind, kErrBadHandle);
  EXPECT_EQ(bt_operation, kOpNext);

  EXPECT_EQ(bt_open(dir.path("missing.idx").c_str(), nullptr), nullptr);
  EXPECT_EQ(bt_error_kind, kErrOpen);
  EXPECT_EQ(bt_error_site, kSiteOpenFile);
  EXPECT_EQ(bt_create(dir.path("no/such/dir.idx").c_str(), nullptr, 512), nullptr);
  EXPECT_EQ(bt_error_kind, kErrCreate);
  EXPECT_EQ(bt_error_site, kSiteCreateFile);
}

TEST_F(ApiTest, InsertErrorsAndKeyLengthLimit) {
  IndexFile* f = bt_create(dir.path("i.idx").c_str(), nullptr, 100);
  ASSERT_EQ(insert(f, "K", 1, 0), 1);
  EXPECT_EQ(bt_operation, kOpInsert);
  EXPECT_EQ(insert(f, "K", 1, 1), -1);
  EXPECT_EQ(bt_error_kind, kErrEntryExists);
  EXPECT_EQ(bt_error_site, kSitePageInsert);
  EXPECT_EQ(insert(f, "k", 2, 0), -1);  // equal without letter case
  EXPECT_EQ(bt_error_kind, kErrDuplicateKey);
  EXPECT_EQ(bt_error_site, kSitePageInsert);
  EXPECT_EQ(insert(f, "k", 2, 1), 1);

  bt_error_kind = 99;
  EXPECT_EQ(insert(f, std::string(73, 'x'), 1), -1);  // 100 - 27
  EXPECT_EQ(bt_error_kind, 99);
  EXPECT_EQ(insert(f, std::string(72, 'x'), 1), 1);  // 100 - 28
  int32_t rec = 0;
  EXPECT_EQ(find(f, std::string(72, 'X'), &rec), 2);
  EXPECT_EQ(bt_operation, kOpFind);
}

TEST_F(ApiTest, CursorOnEmptyAndNewHandles) {
  std::string path = dir.path("c.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 512);
  int32_t rec = 123;
  EXPECT_EQ(bt_prev(f, &rec), kBtAtStart);
  EXPECT_EQ(bt_current(f, &rec), kBtAtStart);
  EXPECT_EQ(find(f, "a", &rec), -3);
  EXPECT_EQ(bt_current(f, &rec), kBtAtEnd);
  EXPECT_EQ(bt_next(f, &rec), kBtAtEnd);
  EXPECT_EQ(bt_prev(f, &rec), kBtAtStart);  // end -> last of an empty tree
  EXPECT_EQ(bt_last(f, &rec), kBtAtStart);
  EXPECT_EQ(rec, 123);

  ASSERT_EQ(insert(f, "m", 1), 1);
  ASSERT_EQ(insert(f, "z", 2), 1);
  EXPECT_EQ(find(f, "zz", &rec), -3);
  EXPECT_EQ(bt_prev(f, &rec), 1);
  EXPECT_EQ(rec, 2);

  IndexFile* g = bt_open(path.c_str(), nullptr);
  EXPECT_EQ(bt_prev(g, &rec), kBtAtStart);
  EXPECT_EQ(bt_next(g, &rec), 1);
  EXPECT_EQ(rec, 1);
  EXPECT_EQ(bt_next(g, &rec), 1);
  EXPECT_EQ(rec, 2);
  EXPECT_EQ(bt_next(g, &rec), kBtAtEnd);
  EXPECT_EQ(bt_next(g, &rec), kBtAtEnd);
  EXPECT_EQ(bt_last(g, &rec), 1);
  EXPECT_EQ(rec, 2);
  EXPECT_EQ(bt_operation, kOpLast);
}

TEST_F(ApiTest, FindsUnderTheDefaultComparator) {
  IndexFile* f = bt_create(dir.path("f.idx").c_str(), nullptr, 512);
  ASSERT_EQ(insert(f, "ab", 9), 1);
  ASSERT_EQ(insert(f, "AB", 4), 1);
  ASSERT_EQ(insert(f, "ABC", 1), 1);
  ASSERT_EQ(insert(f, "", 3), 1);
  ASSERT_EQ(insert(f, "neg", -1), 1);
  int32_t rec = 0;
  EXPECT_EQ(find(f, "ab", &rec), 2);
  EXPECT_EQ(rec, 4);  // the smaller record number of the two equal keys
  EXPECT_EQ(current_key(f), "AB");
  EXPECT_EQ(bt_next(f, &rec), 1);
  EXPECT_EQ(rec, 9);
  EXPECT_EQ(bt_next(f, &rec), 1);
  EXPECT_EQ(current_key(f), "ABC");  // a prefix sorts first
  EXPECT_EQ(find(f, "aa", &rec), 3);
  EXPECT_EQ(rec, 4);
  EXPECT_EQ(find(f, "", &rec), 2);
  EXPECT_EQ(rec, 3);
  // Record number 0 is the find's lower bound: a negative one lies before.
  EXPECT_EQ(find(f, "NEG", &rec), -3);
  EXPECT_EQ(bt_prev(f, &rec), 1);
  EXPECT_EQ(rec, -1);

  rec = 9;
  EXPECT_EQ(bt_find_entry(f, "AB", 2, &rec), kBtFound);
  EXPECT_EQ(rec, 9);
  EXPECT_EQ(bt_operation, kOpFindEntry);
  rec = 5;
  EXPECT_EQ(bt_find_entry(f, "ab", 2, &rec), kBtNextGreater);
  EXPECT_EQ(rec, 9);
  rec = 10;
  EXPECT_EQ(bt_find_entry(f, "ab", 2, &rec), kBtNextGreater);
  EXPECT_EQ(rec, 1);  // positioned on ABC
}

TEST_F(ApiTest, KeyReadsUnderTheCursor) {
  IndexFile* f = bt_create(dir.path("k.idx").c_str(), nullptr, 512);
  ASSERT_EQ(insert(f, "abc", 1), 1);
  unsigned char buf[8];
  uint16_t len = 0;
  EXPECT_EQ(bt_current_key(f, buf, sizeof buf), kBtAtStart);
  EXPECT_EQ(bt_current_key_length(f, &len), kBtAtStart);
  int32_t rec;
  ASSERT_EQ(bt_next(f, &rec), 1);
  ASSERT_EQ(bt_current_key_length(f, &len), 1);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(bt_operation, kOpCurrentKeyLength);
  std::memset(buf, 0x55, sizeof buf);
  ASSERT_EQ(bt_current_key(f, buf, 3), 1);  // exactly as long: no zero byte
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "abc\x55");
  ASSERT_EQ(bt_current_key(f, buf, 8), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), std::string("abc\0", 4));
  std::memset(buf, 0x55, sizeof buf);
  ASSERT_EQ(bt_current_key(f, buf, 2), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "ab\x55");  // cut, nothing past 2
  EXPECT_EQ(bt_operation, kOpCurrentKey);
  EXPECT_EQ(bt_current(f, &rec), 1);
  EXPECT_EQ(bt_operation, kOpCurrent);
}

TEST_F(ApiTest, HandlesShareTheTreeWithTheirOwnCursors) {
  std::string path = dir.path("s.idx");
  IndexFile* a = bt_create(path.c_str(), nullptr, 64);
  IndexFile* b = bt_open(path.c_str(), nullptr);
  ASSERT_EQ(insert(a, "k05", 5), 1);
  int32_t rec = 0;
  ASSERT_EQ(find(b, "K05", &rec), 2);
  EXPECT_EQ(rec, 5);
  // b's entry lives in a page that splits many times over.
  for (int i = 0; i < 60; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "k%02d", i % 10);
    if (i == 5) continue;
    ASSERT_EQ(insert(a, k, i), 1);
    ASSERT_EQ(bt_current(b, &rec), 1);
    ASSERT_EQ(rec, 5);
    ASSERT_EQ(current_key(b), "k05");
  }
  ASSERT_EQ(bt_next(b, &rec), 1);
  EXPECT_EQ(rec, 15);
  EXPECT_EQ(bt_close(b), 1);
  // The file stays open for a; a different spelling is another file record.
  EXPECT_EQ(find(a, "k05", &rec), 2);
  EXPECT_EQ(bt_create(path.c_str(), nullptr, 64), nullptr);
  EXPECT_EQ(bt_error_kind, kErrCreate);
  EXPECT_EQ(bt_close(a), 1);
}

TEST_F(ApiTest, WalkThroughOneHandleSkipsNothingWhileAnotherInserts) {
  // Pages of 48 bytes hold few entries, so inserts shift entries between
  // neighbours constantly; the walker must see every entry present when it
  // started, each once and in order.
  std::string path = dir.path("w.idx");
  IndexFile* a = bt_create(path.c_str(), nullptr, 48);
  IndexFile* w = bt_open(path.c_str(), nullptr);
  std::set<int32_t> start;
  for (int32_t i = 0; i < 200; i += 2) {
    ASSERT_EQ(insert(a, "k", i), 1);
    start.insert(i);
  }
  std::vector<int32_t> seen;
  int32_t rec = 0;
  int32_t next_odd = 1;
  while (bt_next(w, &rec) == 1) {
    seen.push_back(rec);
    // Insert behind and ahead of the walker.
    if (next_odd < 400) {
      ASSERT_EQ(insert(a, "k", next_odd), 1);
      next_odd += 2;
    }
  }
  for (size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1], seen[i]);
  for (int32_t r : start)
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), r) != seen.end()) << "skipped " << r;
}

TEST_F(ApiTest, CursorFollowsItsEntryIntoANeighbour) {
  // For every entry of a small tree: put a cursor on it, insert the entry
  // right after it through another handle, and expect the cursor still on
  // its entry with the new one next. Some of these insertions overflow the
  // page and shift the cursor's entry into the left or right neighbour.
  for (int32_t j = 0; j < 40; ++j) {
    std::string path = dir.path("follow" + std::to_string(j) + ".idx");
    IndexFile* a = bt_create(path.c_str(), nullptr, 48);
    IndexFile* w = bt_open(path.c_str(), nullptr);
    for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(insert(a, "k", i * 10), 1);
    for (int32_t i = 0; i < 40; i += 3) ASSERT_EQ(insert(a, "k", i * 10 + 1), 1);
    int32_t rec = j * 10;
    ASSERT_EQ(bt_find_entry(w, "k", 1, &rec), kBtFound);
    ASSERT_EQ(insert(a, "k", j * 10 + 5), 1);
    ASSERT_EQ(bt_current(w, &rec), 1);
    EXPECT_EQ(rec, j * 10) << j;
    ASSERT_EQ(bt_prev(w, &rec), j == 0 ? -2 : 1);
    if (j > 0) {
      EXPECT_EQ(rec, (j - 1) % 3 == 0 ? (j - 1) * 10 + 1 : (j - 1) * 10) << j;
      ASSERT_EQ(bt_next(w, &rec), 1);
    } else {
      ASSERT_EQ(bt_next(w, &rec), 1);
    }
    EXPECT_EQ(rec, j * 10) << j;
    ASSERT_EQ(bt_next(w, &rec), 1);
    EXPECT_EQ(rec, j % 3 == 0 ? j * 10 + 1 : j * 10 + 5) << j;
    ASSERT_EQ(bt_close(w), 1);
    ASSERT_EQ(bt_close(a), 1);
  }
}

TEST_F(ApiTest, FourBuffersSufficeForSplitsAndShifts) {
  bt_shutdown();
  ASSERT_EQ(bt_init(4, 512), 1);
  std::string path = dir.path("four.idx");
  IndexFile* f = bt_create(path.c_str(), nullptr, 40);
  Model model;
  for (int i = 0; i < 600; ++i) {
    int32_t rec = (i * 7919) % 1000;
    std::string key(1 + i % 3, char('a' + (i * 31) % 7));
    ASSERT_EQ(insert(f, key, rec), 1)
        << i << " kind " << bt_error_kind << " pool " << bt_pool_error;
    model.insert({key, rec});
  }
  CheckReport report = check_tree(f, model, model_compare);
  EXPECT_TRUE(report.ok()) << report.text();
  std::string why;
  EXPECT_TRUE(walk_equals(f, model, &why)) << why;
}

}  // namespace
