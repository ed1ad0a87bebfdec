// The descents a call spares itself: a replacement that moves an entry to
// another leaf, with and without following the descents of its checks, and
// a find that reads the entry it lands on while it holds the leaf.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/btree/tree.h"
#include "tests/db/btree/tree_checker.h"

namespace {

// A replacement that moves an entry to another leaf deletes it and inserts
// the new one along the descents it made to check them: the file must be
// byte for byte what the same replacements make when both search again
// from the root, whether the deletion changed only its leaf or merged and
// freed pages, and whether the insertion placed the entry, shifted or
// split.
TEST(ReplaceFollowTest, AReplacementAcrossLeavesFollowsItsDescentsToTheSameFile) {
  TempDir dir;
  struct Shape {
    uint16_t page_size;
    int key_min, key_max;
    int entries;
  };
  const Shape shapes[] = {{64, 1, 12, 300}, {128, 1, 40, 600}, {512, 4, 60, 2000}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE("page size " + std::to_string(shape.page_size));
    auto run = [&](bool follow) {
      replace_set_follow(follow);
      std::vector<std::vector<unsigned char>> images;
      EXPECT_EQ(bt_init(5, 512), 1);
      std::string file =
          dir.path(std::string(follow ? "f" : "s") + std::to_string(shape.page_size));
      IndexFile* h = bt_create(file.c_str(), nullptr, shape.page_size);
      EXPECT_NE(h, nullptr);
      if (!h) {
        bt_shutdown();
        return images;
      }
      std::mt19937 rng(shape.page_size);
      auto random_key = [&] {
        int n = shape.key_min + int(rng() % uint32_t(shape.key_max - shape.key_min + 1));
        std::string k;
        for (int i = 0; i < n; ++i) k.push_back(char('a' + rng() % 4));
        return k;
      };
      std::vector<std::pair<std::string, int32_t>> live;
      EXPECT_EQ(bt_begin(h), 1);
      for (int32_t r = 0; r < shape.entries; ++r) {
        std::string k = random_key();
        EXPECT_EQ(bt_insert(h, k.data(), uint16_t(k.size()), r, 1), 1);
        live.emplace_back(k, r);
      }
      EXPECT_EQ(bt_commit(h), 1);
      int32_t next_record = shape.entries;
      // Rounds that shrink the tree (short new keys, so that leaves fall
      // below the merge mark) and rounds that grow it (long keys: splits).
      for (int round = 0; round < 8; ++round) {
        EXPECT_EQ(bt_begin(h), 1);
        for (int i = 0; i < shape.entries / 4; ++i) {
          size_t at = rng() % live.size();
          const auto& [ok, orec] = live[at];
          std::string nk = round % 2 ? random_key() : random_key().substr(0, 1 + rng() % 2);
          int32_t nrec = next_record++;
          EXPECT_EQ(bt_replace(h, ok.data(), uint16_t(ok.size()), orec, nk.data(),
                               uint16_t(nk.size()), nrec, 1),
                    1);
          live[at] = {nk, nrec};
        }
        EXPECT_EQ(bt_commit(h), 1);
        images.push_back(read_file_bytes(file));
      }
      EXPECT_EQ(bt_close(h), 1);
      EXPECT_EQ(bt_shutdown(), 1);
      return images;
    };
    std::vector<std::vector<unsigned char>> searched = run(false);
    std::vector<std::vector<unsigned char>> followed = run(true);
    ASSERT_EQ(followed.size(), searched.size());
    for (size_t i = 0; i < followed.size(); ++i)
      EXPECT_EQ(followed[i], searched[i]) << "after round " << i;
  }
  replace_set_follow(true);
}

}  // namespace

namespace {

// A find reads the entry it lands on while it holds the leaf, or in the
// next leaf when the key lies beyond the last entry of its own: every
// key of a tree of many leaves, every key between them and past the ends,
// found with and without a record number, must give the answer of a
// sorted model.
TEST(FindLandingTest, FindsAnswerAsTheModelAtEveryPlaceOfEveryLeaf) {
  TempDir dir;
  ASSERT_EQ(bt_init(5, 512), 1);
  std::string file = dir.path("find.idx");
  IndexFile* h = bt_create(file.c_str(), nullptr, 128);
  ASSERT_NE(h, nullptr);
  // Keys "b000" .. "b398" step 2 (so that "b001" etc. lie between), each
  // with records 1 and 2; "B..." equal to them under the comparator.
  std::vector<std::pair<std::string, int32_t>> model;
  for (int i = 0; i < 400; i += 2) {
    char k[8];
    std::snprintf(k, sizeof k, "b%03d", i);
    for (int32_t r : {1, 2}) {
      ASSERT_EQ(bt_insert(h, k, 4, r, 1), 1);
      model.emplace_back(k, r);
    }
  }
  auto first_at_or_after = [&](const std::string& k, int32_t r) {
    size_t i = 0;
    while (i < model.size() && (model[i].first < k || (model[i].first == k && model[i].second < r)))
      ++i;
    return i;
  };
  for (int i = -1; i <= 400; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, i < 0 ? "a" : "B%03d", i < 0 ? 0 : i);
    std::string lower = k;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int32_t want : {0, 1, 2, 3}) {
      size_t at = first_at_or_after(lower, want);
      int32_t rec = want;
      int r = want == 0 ? bt_find(h, k, uint16_t(std::strlen(k)), &rec)
                        : bt_find_entry(h, k, uint16_t(std::strlen(k)), &rec);
      if (at == model.size()) {
        EXPECT_EQ(r, kBtAtEnd) << k << " " << want;
        continue;
      }
      bool key_equal = model[at].first == lower;
      bool found = key_equal && (want == 0 || model[at].second == want);
      EXPECT_EQ(r, found ? kBtFound : kBtNextGreater) << k << " " << want;
      EXPECT_EQ(rec, model[at].second) << k << " " << want;
    }
  }
  EXPECT_EQ(bt_close(h), 1);
  EXPECT_EQ(bt_shutdown(), 1);
}

}  // namespace
