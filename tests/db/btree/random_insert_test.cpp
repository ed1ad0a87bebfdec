// Randomized insertions against a model, with every invariant of the tree
// checked after each operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "db/btree/btree.h"
#include "db/btree/tree.h"
#include "tests/db/btree/tree_checker.h"

namespace {

struct RandomCase {
  int page_size;
  int buffers;
  int operations;
  uint32_t seed;
};

// Keys from a small alphabet, so that equal and case-equal keys are
// common; one in five is a free-space style key (0xFF, then two bytes
// that differ only in letter case), stored through a byte-wise handle.
std::string random_key(std::mt19937& rng, int max_len) {
  std::uniform_int_distribution<int> pct(0, 99);
  if (pct(rng) < 20) {
    static const unsigned char tail[] = {0x00, 0x41, 0x61};
    std::string k(1, char(0xFF));
    for (int i = 0; i < 2; ++i) k += char(tail[rng() % 3]);
    return k.substr(0, size_t(std::min(3, max_len)));
  }
  static const char letters[] = {'a', 'A', 'b', 'B', 'c'};
  int len = int(rng() % 4);
  if (pct(rng) < 5) len = max_len;  // the longest key allowed
  std::string k;
  for (int i = 0; i < len; ++i) k += letters[rng() % 5];
  return k;
}

class RandomInsert : public ::testing::TestWithParam<RandomCase> {
 protected:
  void TearDown() override { bt_shutdown(); }
};

TEST_P(RandomInsert, TreeMatchesModelAfterEveryInsert) {
  const RandomCase& rc = GetParam();
  TempDir dir;
  std::string path = dir.path("random.idx");
  ASSERT_EQ(bt_init(rc.buffers, 512), 1);
  IndexFile* nocase = bt_create(path.c_str(), nullptr, rc.page_size);
  ASSERT_NE(nocase, nullptr);
  IndexFile* bytes = bt_open(path.c_str(), bt_compare_bytes);
  IndexFile* walker = bt_open(path.c_str(), nullptr);
  IndexFile* observer = bt_open(path.c_str(), nullptr);
  ASSERT_TRUE(bytes && walker && observer);

  // BTREE_RANDOM_SEED shifts every seed, to explore further runs by hand.
  const char* extra = std::getenv("BTREE_RANDOM_SEED");
  std::mt19937 rng(rc.seed + (extra ? uint32_t(std::strtoul(extra, nullptr, 10)) : 0u));
  Model model;
  const int max_len = max_key_length(rc.page_size);
  // Two cursors that must stay on their entries: one per kind of handle.
  IndexFile* observer_bytes = bt_open(path.c_str(), bt_compare_bytes);
  ASSERT_NE(observer_bytes, nullptr);
  bool observing[2] = {false, false};
  ModelEntry watched[2];
  IndexFile* observers[2] = {observer, observer_bytes};

  for (int op = 0; op < rc.operations; ++op) {
    std::string key = random_key(rng, max_len);
    int32_t record = int32_t(rng() % 40) - 3;
    if (rng() % 50 == 0) record = int32_t(rng());
    bool dup = rng() % 4 != 0;
    IndexFile* h = (!key.empty() && uint8_t(key[0]) == 0xFF) ? bytes : nocase;
    ModelEntry e{key, record};
    bool exists = model.count(e) > 0;
    bool equal_key = false;
    for (const auto& m : model)
      if (model_compare_keys(m.key, key) == 0) equal_key = true;

    int r = bt_insert(h, key.data(), uint16_t(key.size()), record, dup);
    SCOPED_TRACE("operation " + std::to_string(op));
    ASSERT_EQ(bt_operation, kOpInsert);
    if (exists) {
      ASSERT_EQ(r, -1);
      ASSERT_EQ(bt_error_kind, kErrEntryExists);
      ASSERT_EQ(bt_error_site, kSitePageInsert);
    } else if (!dup && equal_key) {
      // Refused only when the equal key stands next to it in its leaf.
      if (r == -1)
        ASSERT_EQ(bt_error_kind, kErrDuplicateKey);
      else
        ASSERT_EQ(r, 1);
    } else {
      ASSERT_EQ(r, 1) << "kind " << bt_error_kind << " site " << bt_error_site;
    }
    if (r == 1) model.insert(e);

    CheckReport report = check_tree(nocase, model, model_compare);
    ASSERT_TRUE(report.ok()) << report.text();
    std::string why;
    ASSERT_TRUE(walk_equals(walker, model, &why)) << why;

    // A cursor stays on its entry whatever other handles insert.
    for (int o = 0; o < 2; ++o) {
      if (!observing[o]) continue;
      int32_t rec = 0;
      ASSERT_EQ(bt_current(observers[o], &rec), 1);
      ASSERT_EQ(rec, watched[o].record);
      ASSERT_EQ(current_key(observers[o]), watched[o].key);
    }
    if (!model.empty() && rng() % 8 == 0) {
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      int o = (!it->key.empty() && uint8_t(it->key[0]) == 0xFF) ? 1 : 0;
      int32_t rec = it->record;
      ASSERT_EQ(bt_find_entry(observers[o], it->key.data(), uint16_t(it->key.size()), &rec), 2);
      watched[o] = *it;
      observing[o] = true;
    }
  }
  ASSERT_EQ(bt_close(observer_bytes), 1);
  ASSERT_EQ(bt_close(observer), 1);
  ASSERT_EQ(bt_close(walker), 1);
  ASSERT_EQ(bt_close(bytes), 1);
  ASSERT_EQ(bt_close(nocase), 1);
  std::string why;
  ASSERT_TRUE(disk_header_ok(path, &why)) << why;
  ASSERT_EQ(bt_shutdown(), 1);

  ASSERT_EQ(bt_init(rc.buffers, 512), 1);
  IndexFile* again = bt_open(path.c_str(), nullptr);
  ASSERT_NE(again, nullptr);
  CheckReport report = check_tree(again, model, model_compare);
  EXPECT_TRUE(report.ok()) << report.text();
  EXPECT_TRUE(walk_equals(again, model, &why)) << why;
  EXPECT_EQ(bt_shutdown(), 1);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, RandomInsert,
                         ::testing::Values(RandomCase{33, 4, 250, 1}, RandomCase{40, 4, 300, 2},
                                           RandomCase{48, 4, 400, 3}, RandomCase{64, 4, 500, 4},
                                           RandomCase{100, 5, 600, 5}, RandomCase{160, 4, 700, 6},
                                           RandomCase{512, 5, 1200, 7}),
                         [](const auto& info) {
                           return "page" + std::to_string(info.param.page_size);
                         });

}  // namespace
