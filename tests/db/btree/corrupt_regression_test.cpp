// Damaged index files that once made an operation hang or grow the file
// without end, each reduced to the smallest file and damage that showed
// it. Every case runs in a guarded child so that a hang fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "db/btree/btree.h"
#include "db/btree/page.h"
#include "tests/db/btree/engine_fixture.h"
#include "tests/support/file_damage.h"
#include "tests/support/guarded_run.h"

namespace {

// Header field (offset) of a file image.
uint32_t field32(const FileImage& b, size_t at) {
  // The read has no bounds test, so the image must hold at least at + 4 bytes; every caller passes
  // the image of a file that was just created and closed.
  return get32(&b[at]);
}

class CorruptRegressionTest : public EngineTest {};

// Each case builds a valid file, closes it, damages its bytes in memory, writes them back and
// reopens the result in a guarded child. The damage must leave the file openable, since a refused
// open counts as a failure.
TEST_F(CorruptRegressionTest, DamagedFilesFailWithinBounds) {
  struct Case {
    const char* what;
    int page_size;
    // Number of four-byte keys, "0000" upwards, put in before the damage. At page size 33 a leaf
    // has 17 bytes after its 16-byte header and such a key takes 12 with its entry, so two keys
    // already need two leaves.
    int keys;
    // Damages the image of the valid file.
    std::function<void(FileImage*, int)> damage;
    // Runs the operations on the opened file; returns a complaint or "".
    std::function<std::string(IndexFile*, const std::string&, int)> run;
  } cases[] = {
      {"a leaf linked to itself both ways: the separator repair of an insert went round it "
       "for ever, splitting its parent each time",
       33, 2,
       [](FileImage* b, int P) {
         // Offset 10 of the header is the first leaf; offsets 4 and 8 of a node page are its left
         // and right links. The header is untouched, so its check word still matches.
         uint32_t leaf = field32(*b, 10);
         image_put32(b, size_t(leaf) * size_t(P) + 4, leaf);
         image_put32(b, size_t(leaf) * size_t(P) + 8, leaf);
       },
       [](IndexFile* f, const std::string& path, int) -> std::string {
         long before = file_size(path);
         for (const char* k : {"0000", "0001a", "zz", "m"}) {
           int r = bt_insert(f, k, uint16_t(std::strlen(k)), 5, 1);
           // Success and failure both pass here: the case tests that each insert returns and that
           // the file stays small.
           if (r != 1 && r != -1) return "insert gave " + std::to_string(r);
         }
         // Four inserts of at most 256 pages each, at 33 bytes a page: 33792 bytes in all.
         if (file_size(path) > before + 4L * 256 * 33) return "the file grew without bound";
         return "";
       }},
      {"a leaf linked to itself in a tree of many pages: every insert into it repeated its "
       "separator once per page of the file, splitting the parent level each time",
       33, 200,
       [](FileImage* b, int P) {
         uint32_t leaf = field32(*b, 10);
         image_put32(b, size_t(leaf) * size_t(P) + 4, leaf);
         image_put32(b, size_t(leaf) * size_t(P) + 8, leaf);
       },
       [](IndexFile* f, const std::string& path, int P) -> std::string {
         long before = file_size(path);
         // These sort between the stored "0000" and "0001", which aims every insert at the damaged
         // first leaf.
         for (const char* k : {"0000a", "0000b", "0000c", "0000d"}) {
           int r = bt_insert(f, k, 5, 9, 1);
           if (r != 1 && r != -1) return "insert gave " + std::to_string(r);
           // No operation allocates more than a bounded number of pages.
           long grown = (file_size(path) - before) / P;
           if (grown > 256) return "one insert allocated " + std::to_string(grown) + " pages";
           // Moving the baseline makes the 256-page limit apply to each insert and not to their
           // sum.
           before = file_size(path);
         }
         return "";
       }},
      {"the header of an empty index claims a million pages: the first insert wrote its "
       "page a million pages past the end of the file",
       64, 0,
       [](FileImage* b, int) {
         image_put32(b, 6, 1000000);  // last_page
         // The check word covers the changed field, so it is recomputed to leave the page count as
         // the only damage.
         image_reseal_header(b);
       },
       [](IndexFile* f, const std::string& path, int) -> std::string {
         long before = file_size(path);
         int r = bt_insert(f, "key", 3, 1, 1);
         if (r != -1 || bt_error_kind != kErrDamaged)
           return "insert gave " + std::to_string(r) + " kind " + std::to_string(bt_error_kind);
         // An error alone is not enough: the refusal must come before anything is written past the
         // old end.
         if (file_size(path) != before)
           return "the file grew to " + std::to_string(file_size(path)) + " bytes";
         return "";
       }},
      {"the header's root is a page inside a level chain: root growth built a new level over "
       "the whole chain on every insert",
       33, 200,
       [](FileImage* b, int) {
         // Only the root changes; the stored height still describes the full tree.
         image_put32(b, 2, field32(*b, 10));  // the root is the first leaf
         image_reseal_header(b);
       },
       [](IndexFile* f, const std::string& path, int) -> std::string {
         long before = file_size(path);
         int r = bt_insert(f, "0100z", 5, 1, 1);
         if (r != -1 || bt_error_kind != kErrDamaged)
           return "insert gave " + std::to_string(r) + " kind " + std::to_string(bt_error_kind);
         if (file_size(path) != before) return "the refused insert grew the file";
         return "";
       }},
      {"the header claims far more pages than the file holds and two leaves link to each "
       "other: a walk went round them until it had crossed that many pages",
       128, 200,
       [](FileImage* b, int P) {
         uint32_t first = field32(*b, 10);
         // The second leaf already links left to the first, and the first right to it, so the two
         // writes below close the ring in both directions.
         uint32_t second = get32(&(*b)[size_t(first) * size_t(P) + 8]);
         image_put32(b, size_t(second) * size_t(P) + 8, first);
         image_put32(b, size_t(first) * size_t(P) + 4, second);
         image_put32(b, 6, 30000000);  // last_page
         image_reseal_header(b);
       },
       [](IndexFile* f, const std::string& path, int P) -> std::string {
         // The bound comes from the real file size, not the header's count. At page size 128 it
         // allows 112 / 8 + 1 = 15 entries a page, so a 60-page file gives 61 * 15 = 915 steps.
         long limit = (file_size(path) / P + 1) * ((P - 16) / 8 + 1);
         int32_t rec;
         long steps = 0;
         int r;
         while ((r = bt_next(f, &rec)) == 1 && steps <= limit) ++steps;
         // A walk stopped by the step limit leaves r at 1 and fails here, as does one that ends
         // without reporting damage.
         if (r != -1 || bt_error_kind != kErrDamaged)
           return "walk ended with " + std::to_string(r) + " after " + std::to_string(steps) +
                  " steps";
         return "";
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.path("r" + std::to_string(n++) + ".idx");
    IndexFile* f = bt_create(path.c_str(), nullptr, c.page_size);
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < c.keys; ++i) {
      char k[16];
      std::snprintf(k, sizeof k, "%04d", i);
      ASSERT_EQ(bt_insert(f, k, 4, i, 1), 1);
    }
    // The image is read only after a successful close, so that it holds the finished file.
    ASSERT_EQ(bt_close(f), 1);
    FileImage image = read_file_bytes(path);
    c.damage(&image, c.page_size);
    write_whole_file(path, image);
    GuardResult r = run_guarded(
        [&]() -> std::string {
          IndexFile* g = bt_open(path.c_str(), nullptr);
          if (!g) return "open refused, kind " + std::to_string(bt_error_kind);
          std::string complaint = c.run(g, path, c.page_size);
          bt_close(g);
          return complaint;
        },
        10, 0);
    // A failed case does not stop the loop, so the remaining cases still run.
    EXPECT_TRUE(r.ok) << c.what << ": " << r.what;
  }
}

}  // namespace
