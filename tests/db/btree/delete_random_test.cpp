// Randomized deletions and replacements mixed with insertions against a
// model, in runs that grow the tree through several heights, empty it, and
// grow and shrink it again. Every invariant of the tree is checked after
// each operation, the cursors of two watching handles must follow their
// entries, the file must never shrink, and the file is reopened and
// checked at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "db/btree/btree.h"
#include "db/btree/tree.h"
#include "tests/db/btree/tree_checker.h"
#include "tests/support/file_damage.h"

namespace {

struct MixCase {
  int page_size;
  int buffers;
  int peak;        // entries at the top of each growth phase
  int min_height;  // the height the run must reach
  uint32_t seed;
};

bool is_bytes_key(const std::string& k) {
  return !k.empty() && uint8_t(k[0]) == 0xFF;
}

// Keys of a small alphabet, so that equal and case-equal keys are common,
// and one in four of the table layer's free-space kind (0xFF, then bytes
// that differ only in letter case), stored through a byte-wise handle.
std::string make_key(std::mt19937& rng, bool bytes_kind, int max_len) {
  if (bytes_kind) {
    static const char tail[] = {'A', 'a', 'B', 'b'};
    std::string k(1, char(0xFF));
    int len = 1 + int(rng() % 3);
    for (int i = 0; i < len && int(k.size()) < max_len; ++i) k += tail[rng() % 4];
    return k;
  }
  static const char letters[] = {'a', 'A', 'b', 'B', 'c', 'd'};
  int len = int(rng() % 5);
  if (rng() % 25 == 0) len = max_len;
  std::string k;
  for (int i = 0; i < len; ++i) k += letters[rng() % 6];
  return k;
}

class RandomMix : public ::testing::TestWithParam<MixCase> {
 protected:
  void TearDown() override { bt_shutdown(); }
};

TEST_P(RandomMix, TreeMatchesModelThroughGrowthAndShrinking) {
  const MixCase& mc = GetParam();
  TempDir dir;
  std::string path = dir.path("mix.idx");
  ASSERT_EQ(bt_init(mc.buffers, std::max(512, mc.page_size)), 1);
  IndexFile* nocase = bt_create(path.c_str(), nullptr, mc.page_size);
  ASSERT_NE(nocase, nullptr);
  IndexFile* bytes = bt_open(path.c_str(), bt_compare_bytes);
  IndexFile* walker = bt_open(path.c_str(), nullptr);
  IndexFile* observers[2] = {bt_open(path.c_str(), nullptr),
                             bt_open(path.c_str(), bt_compare_bytes)};
  // Lookups of the test itself, one handle per kind of key.
  IndexFile* finders[2] = {bt_open(path.c_str(), nullptr), bt_open(path.c_str(), bt_compare_bytes)};
  ASSERT_TRUE(bytes && walker && observers[0] && observers[1] && finders[0] && finders[1]);
  const char* extra = std::getenv("BTREE_RANDOM_SEED");
  std::mt19937 rng(mc.seed + (extra ? uint32_t(std::strtoul(extra, nullptr, 10)) : 0u));
  const int max_len = max_key_length(mc.page_size);
  SharedIndexFile* sf = nocase->shared;

  Model model;
  bool watching[2] = {false, false};
  ModelEntry watched[2];
  CheckOptions options;
  options.strict_sharing = false;  // deletions may join equal keys unshared
  long size = file_size(path);
  int max_height = 0, empties = 0;
  // Phases: grow to the peak, shrink to empty, grow to half the peak,
  // shrink to empty again.
  const int targets[4] = {mc.peak, 0, mc.peak / 2, 0};
  int phase = 0;

  auto random_entry = [&]() {
    auto it = model.begin();
    std::advance(it, rng() % model.size());
    return *it;
  };

  for (int op = 0; phase < 4 && op < 40 * mc.peak; ++op) {
    SCOPED_TRACE("operation " + std::to_string(op) + " phase " + std::to_string(phase));
    bool growing = targets[phase] > 0;
    int pick = int(rng() % 100);
    int insert_share = growing ? 60 : 15;
    int delete_share = growing ? 20 : 65;
    const char* kind;
    // Where each watched cursor must be after the operation: on `follow`
    // (or at the end when it has no entry to follow).
    bool watch_ends[2] = {false, false};
    ModelEntry follow[2] = {watched[0], watched[1]};
    Model before = model;

    if (model.empty() || pick < insert_share) {
      kind = "insert";
      bool bk = rng() % 4 == 0;
      std::string key = make_key(rng, bk, max_len);
      int32_t record = int32_t(rng() % 30) - 3;
      int dup = rng() % 4 != 0;
      ModelEntry e{key, record};
      int r = bt_insert(bk ? bytes : nocase, key.data(), uint16_t(key.size()), record, dup);
      if (model.count(e)) {
        ASSERT_EQ(r, -1);
        ASSERT_EQ(bt_error_kind, kErrEntryExists);
      } else if (r == -1) {
        ASSERT_EQ(bt_error_kind, kErrDuplicateKey);
        ASSERT_FALSE(dup);
      } else {
        ASSERT_EQ(r, 1);
        model.insert(e);
      }
    } else if (pick < insert_share + delete_share) {
      kind = "delete";
      ModelEntry e = random_entry();
      if (rng() % 10 == 0) e.record += 1000;  // most likely absent
      bool present = model.count(e) > 0;
      int r = bt_delete(is_bytes_key(e.key) ? bytes : nocase, e.key.data(), uint16_t(e.key.size()),
                        e.record);
      ASSERT_EQ(bt_operation, kOpDelete);
      if (present) {
        ASSERT_EQ(r, 1) << "kind " << bt_error_kind << " site " << bt_error_site;
        model.erase(e);
      } else {
        ASSERT_EQ(r, -1);
        ASSERT_EQ(bt_error_kind, kErrNotFound);
        ASSERT_EQ(bt_error_site, kSiteDeleteLeaf);
      }
    } else {
      kind = "replace";
      ModelEntry o = random_entry();
      if (rng() % 10 == 0) o.record += 1000;
      bool bk = is_bytes_key(o.key);
      ModelEntry n{rng() % 3 == 0 ? o.key : make_key(rng, bk, max_len), int32_t(rng() % 30) - 3};
      int dup = rng() % 3 != 0;
      IndexFile* h = bk ? bytes : nocase;
      int r = bt_replace(h, o.key.data(), uint16_t(o.key.size()), o.record, n.key.data(),
                         uint16_t(n.key.size()), n.record, dup);
      ASSERT_EQ(bt_operation, kOpReplace);
      bool o_present = model.count(o) > 0;
      if (model_compare(o, n) == 0) {
        ASSERT_EQ(r, 1);  // the handle's own cursor is not positioned
      } else if (model.count(n)) {
        ASSERT_EQ(r, -1);
        ASSERT_EQ(bt_error_kind, kErrEntryExists);
      } else if (r == -1 && bt_error_kind == kErrDuplicateKey) {
        ASSERT_FALSE(dup);
        // Refused before anything changed, or by the insertion after the
        // old entry was deleted elsewhere in the tree.
        int32_t rec = o.record;
        if (bt_find_entry(finders[bk], o.key.data(), uint16_t(o.key.size()), &rec) != 2 ||
            rec != o.record)
          model.erase(o);
      } else if (!o_present) {
        ASSERT_EQ(r, -1);
        ASSERT_EQ(bt_error_kind, kErrNotFound);
        ASSERT_EQ(bt_error_site, kSiteTreeSearch);
      } else {
        ASSERT_EQ(r, 1) << "kind " << bt_error_kind << " site " << bt_error_site;
        model.erase(o);
        model.insert(n);
      }
    }
    SCOPED_TRACE(kind);

    CheckReport report = check_tree(nocase, model, model_compare, options);
    ASSERT_TRUE(report.ok()) << report.text();
    std::string why;
    ASSERT_TRUE(walk_equals(walker, model, &why)) << why;
    long now = file_size(path);
    ASSERT_GE(now, size);
    size = now;
    if (sf->height > max_height) max_height = sf->height;

    // A cursor stays on its entry, and when its entry goes it lands on the
    // entry that followed it before the operation.
    for (int w = 0; w < 2; ++w) {
      if (!watching[w]) continue;
      if (!model.count(watched[w])) {
        watch_ends[w] = true;
        auto it = before.upper_bound(watched[w]);
        for (; it != before.end(); ++it)
          if (model.count(*it)) {
            follow[w] = *it;
            watch_ends[w] = false;
            break;
          }
      }
      int32_t rec = 0;
      if (watch_ends[w]) {
        ASSERT_EQ(bt_current(observers[w], &rec), kBtAtEnd) << "watcher " << w;
        watching[w] = false;
        continue;
      }
      ASSERT_EQ(bt_current(observers[w], &rec), 1) << "watcher " << w;
      ASSERT_EQ(rec, follow[w].record) << "watcher " << w;
      ASSERT_EQ(current_key(observers[w]), follow[w].key) << "watcher " << w;
      watched[w] = follow[w];
    }
    if (!model.empty() && rng() % 6 == 0) {
      ModelEntry e = random_entry();
      int w = is_bytes_key(e.key) ? 1 : 0;  // the handle of the key's kind
      int32_t rec = e.record;
      ASSERT_EQ(bt_find_entry(observers[w], e.key.data(), uint16_t(e.key.size()), &rec), 2);
      watched[w] = e;
      watching[w] = true;
    }

    if (growing ? int(model.size()) >= targets[phase] : model.empty()) {
      if (model.empty()) {
        ++empties;
        ASSERT_EQ(sf->root_page, 0u);
        ASSERT_EQ(sf->height, 0);
        ASSERT_EQ(sf->first_leaf, 0u);
        ASSERT_EQ(sf->last_leaf, 0u);
      }
      ++phase;
    }
  }
  EXPECT_EQ(phase, 4) << "the run ended before its phases were done";
  EXPECT_EQ(empties, 2);
  EXPECT_GE(max_height, mc.min_height);

  for (IndexFile* h : {finders[1], finders[0], observers[1], observers[0], walker, bytes, nocase})
    ASSERT_EQ(bt_close(h), 1);
  std::string why;
  ASSERT_TRUE(disk_header_ok(path, &why)) << why;
  ASSERT_EQ(bt_shutdown(), 1);
  ASSERT_EQ(bt_init(mc.buffers, std::max(512, mc.page_size)), 1);
  IndexFile* again = bt_open(path.c_str(), nullptr);
  ASSERT_NE(again, nullptr);
  CheckReport report = check_tree(again, model, model_compare, options);
  EXPECT_TRUE(report.ok()) << report.text();
  EXPECT_TRUE(walk_equals(again, model, &why)) << why;
  EXPECT_EQ(bt_shutdown(), 1);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, RandomMix,
                         ::testing::Values(MixCase{33, 4, 100, 4, 11}, MixCase{40, 4, 120, 4, 12},
                                           MixCase{48, 4, 150, 4, 13}, MixCase{64, 4, 180, 3, 14},
                                           MixCase{100, 5, 250, 3, 15}, MixCase{160, 4, 300, 3, 16},
                                           MixCase{512, 5, 600, 2, 17},
                                           MixCase{1024, 5, 900, 2, 18}),
                         [](const auto& info) {
                           return "page" + std::to_string(info.param.page_size);
                         });

}  // namespace
