// Replacements that move an entry to another leaf, with and without
// following the descents of their checks.
#include <gtest/gtest.h>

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
