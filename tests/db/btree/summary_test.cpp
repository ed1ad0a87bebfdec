// The page summary and the pool's page classes must not change a byte: the
// same inserts, deletes and rolled-back transactions give the same file
// after every commit whether merges and shifts read every neighbour and
// the pool reuses buffers in strict least-recently-used order, or the
// summary decides what it can and branches outlive leaves. A summary kept
// wrong (stale after a rollback, or missing a change) lets a merge or a
// shift be skipped that should have happened, and the files part.
#include "db/btree/summary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/btree/tree.h"
#include "tests/db/btree/tree_checker.h"

namespace {

struct Shape {
  int page_size;
  int buffers;
};

struct Outcome {
  std::vector<std::vector<unsigned char>> images;  // the file after each commit
  SummaryCounts counts;
  bool ok = true;
};

// Keys of 1 to 20 bytes from a small alphabet, so that equal keys (with
// different records) and equal lengths across page seams are common.
std::string random_key(std::mt19937& rng) {
  int len = 1 + int(rng() % 20);
  std::string k;
  for (int i = 0; i < len; ++i) k.push_back(char('a' + rng() % 3));
  return k;
}

Outcome run(const Shape& s, const std::string& path, bool use_summary, int leaf_share) {
  Outcome out;
  summary_set_use(use_summary);
  summary_counts = {};
  EXPECT_EQ(bt_init(s.buffers, s.page_size < 512 ? 512 : s.page_size), 1);
  bt_pool_set_leaf_share(bt_engine.pool, leaf_share);
  IndexFile* f = bt_create(path.c_str(), nullptr, s.page_size);
  EXPECT_NE(f, nullptr);
  if (!f) {
    out.ok = false;
    bt_shutdown();
    return out;
  }
  std::mt19937 rng(7u + uint32_t(s.page_size));
  std::vector<std::pair<std::string, int32_t>> live;
  int32_t next_record = 0;
  for (int txn = 0; txn < 60; ++txn) {
    EXPECT_EQ(bt_begin(f), 1);
    // Growing transactions first, then shrinking ones, the last ones down
    // to a few entries; every fifth is rolled back.
    bool grow = txn < 25 || (txn < 45 && txn % 3 == 0);
    auto kept = live;
    int steps = 20 + int(rng() % 60);
    for (int i = 0; i < steps; ++i) {
      if (grow || live.empty()) {
        std::string k = random_key(rng);
        int32_t rec = next_record++;
        if (bt_insert(f, k.data(), uint16_t(k.size()), rec, 1) != 1) out.ok = false;
        live.emplace_back(k, rec);
      } else {
        size_t at = rng() % live.size();
        const auto& [k, rec] = live[at];
        if (bt_delete(f, k.data(), uint16_t(k.size()), rec) != 1) out.ok = false;
        live.erase(live.begin() + long(at));
      }
    }
    if (txn % 5 == 4) {
      EXPECT_EQ(bt_rollback(f), 1);
      live = kept;
    } else {
      EXPECT_EQ(bt_commit(f), 1);
      out.images.push_back(read_file_bytes(path));
    }
  }
  EXPECT_EQ(bt_close(f), 1);
  EXPECT_EQ(bt_shutdown(), 1);
  out.counts = summary_counts;
  summary_set_use(true);
  return out;
}

TEST(SummaryTest, SameFilesWithAndWithoutSummaryAndPageClasses) {
  const Shape setups[] = {{64, 5}, {128, 6}, {512, 5}, {512, 40}, {4096, 8}};
  for (const Shape& s : setups) {
    SCOPED_TRACE("page size " + std::to_string(s.page_size) + ", buffers " +
                 std::to_string(s.buffers));
    TempDir dir;
    Outcome reference = run(s, dir.path("reference.idx"), false, 100);
    Outcome summary_only = run(s, dir.path("summary.idx"), true, 100);
    Outcome shipped = run(s, dir.path("shipped.idx"), true, kDefaultLeafShare);
    ASSERT_TRUE(reference.ok);
    ASSERT_TRUE(summary_only.ok);
    ASSERT_TRUE(shipped.ok);
    ASSERT_EQ(reference.images.size(), shipped.images.size());
    ASSERT_EQ(reference.images.size(), summary_only.images.size());
    for (size_t i = 0; i < reference.images.size(); ++i) {
      EXPECT_EQ(reference.images[i], summary_only.images[i]) << "after commit " << i;
      EXPECT_EQ(reference.images[i], shipped.images[i]) << "after commit " << i;
    }
    // The comparison means something only when the summary did decide.
    EXPECT_EQ(reference.counts.merge_skipped + reference.counts.shift_skipped, 0u);
    EXPECT_GT(shipped.counts.merge_skipped, 0u);
    EXPECT_GT(shipped.counts.shift_skipped, 0u);
  }
}

}  // namespace
