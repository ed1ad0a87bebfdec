// Damaged and hostile index files: every operation ends with a failure
// code, never a crash, a hang or an oversized allocation.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "db/btree/tree.h"
#include "tests/db/btree/engine_fixture.h"

namespace {

// Builds small valid index files, overwrites chosen bytes while they are closed, and checks which
// error the engine reports. Header damage has to stop the open itself, while page damage lets the
// open succeed and shows up only when probe searches, walks and inserts. Links bent into a cycle,
// and a free list that leads into the tree, get a test of their own. Byte positions are written
// out as numbers, so these tests depend on the layout of the header and of the pages. The small
// page size makes 80 short keys enough for several levels.
constexpr int kPage = 64;

class HostileFileTest : public EngineTest {
 protected:
  // A valid file of three levels; returns its path.
  std::string build(const std::string& name) {
    std::string path = dir.path(name);
    IndexFile* f = bt_create(path.c_str(), nullptr, kPage);
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_NE(f, nullptr);
    for (int i = 0; i < 80; ++i) {
      char k[8];
      // Two digits with a leading zero keep the byte order of the keys equal to their insert
      // order.
      std::snprintf(k, sizeof k, "k%02d", i);
      EXPECT_EQ(insert(f, k, i), 1);
    }
    EXPECT_EQ(bt_close(f), 1);
    return path;
  }
  static uint32_t header_field(const std::string& path, int offset) {
    // The temporary vector lives until the end of the full expression, so get32 still reads valid
    // bytes.
    return get32(&read_file_bytes(path)[size_t(offset)]);
  }
  static void patch16(const std::string& path, uint32_t page, int offset, uint16_t v) {
    // Low byte first: page 3, offset 12, value 0x7FFF puts FF at byte 204 and 7F at byte 205.
    write_file_bytes(path, long(page) * kPage + offset, {uint8_t(v), uint8_t(v >> 8)});
  }
  static void patch32(const std::string& path, uint32_t page, int offset, uint32_t v) {
    write_file_bytes(path, long(page) * kPage + offset,
                     {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }

  // Runs finds, walks both ways and inserts on an opened damaged file.
  // Returns the error kind of the first failure (0 when nothing failed).
  static int probe(IndexFile* f) {
    int32_t rec = 0;
    for (const char* k : {"k00", "k40", "k79", "zz"}) {
      // Only -1 counts as a failure; "zz" is not in the file, and its result for a missing key is
      // passed over.
      if (find(f, k, &rec) == -1) return bt_error_kind;
    }
    cursor_set(f, kCursorBegin, 0, 0);
    // An intact file has 80 entries, so the bound matters only for a chain that never ends; the
    // walk then gives up without reporting a failure.
    for (int i = 0; i < 5000; ++i) {
      int r = bt_next(f, &rec);
      if (r == -1) return bt_error_kind;
      if (r == -3) break;
    }
    // Starts where the forward walk stopped, so it follows the left links back from there.
    for (int i = 0; i < 5000; ++i) {
      int r = bt_prev(f, &rec);
      if (r == -1) return bt_error_kind;
      if (r == -2) break;
    }
    // These keys sort after every "k" key, so they crowd the right edge of the tree and force
    // splits, which need new pages.
    for (int i = 0; i < 40; ++i) {
      char k[8];
      std::snprintf(k, sizeof k, "n%02d", i);
      if (insert(f, k, i) == -1) return bt_error_kind;
    }
    return 0;
  }
};

TEST_F(HostileFileTest, DamagedHeaderRefusesTheOpen) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    // Set where a header field other than the check word is patched: without a matching check word
    // the open would fail on that word and never reach the field under test.
    bool fix_check;
    BtErrorKind kind;
  } cases[] = {
      {"check word", [](const std::string& p) { patch16(p, 0, 24, 0x1234); }, false, kErrCheckWord},
      {"truncated header", [](const std::string& p) { truncate_file(p, 10); }, false, kErrPageGet},
      {"one byte", [](const std::string& p) { truncate_file(p, 1); }, false, kErrOpen},
      {"empty file", [](const std::string& p) { truncate_file(p, 0); }, false, kErrOpen},
      {"page size 0", [](const std::string& p) { patch16(p, 0, 0, 0); }, true, kErrOpen},
      {"page size 20", [](const std::string& p) { patch16(p, 0, 0, 20); }, true, kErrOpen},
      {"page size 1024", [](const std::string& p) { patch16(p, 0, 0, 1024); }, true,
       kErrPageTooLarge},
      {"root past last page", [](const std::string& p) { patch32(p, 0, 2, 9999); }, true,
       kErrDamaged},
      {"first leaf past last page", [](const std::string& p) { patch32(p, 0, 10, 500); }, true,
       kErrDamaged},
      {"free list past last page", [](const std::string& p) { patch32(p, 0, 18, 77777); }, true,
       kErrDamaged},
      {"file beyond 4 GiB", [](const std::string& p) { patch32(p, 0, 6, 0x7FFFFFFF); }, true,
       kErrDamaged},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a fresh file under its own name, so damage does not add up.
    std::string path = build("h" + std::to_string(n++) + ".idx");
    c.damage(path);
    if (c.fix_check) fix_check_word(path);
    EXPECT_EQ(bt_open(path.c_str(), nullptr), nullptr) << c.what;
    EXPECT_EQ(bt_error_kind, c.kind) << c.what;
    // The open can fail at two places: while the file is being opened, or later while its header
    // is read.
    EXPECT_TRUE(bt_error_site == kSiteReadHeader || bt_error_site == kSiteOpenFile) << c.what;
  }
}

TEST_F(HostileFileTest, DamagedPagesGiveFailureCodes) {
  struct Case {
    const char* what;
    // Damages the file given its root page, first leaf and last page.
    std::function<void(const std::string&, uint32_t, uint32_t, uint32_t)> damage;
    // What probe must return, which is the kind of the first failure it meets.
    BtErrorKind kind;
  } cases[] = {
      {"entry count too large",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t) {
         // 32767 entries cannot fit in a page of 64 bytes.
         patch16(p, leaf, 12, 0x7FFF);
       },
       kErrDamaged},
      {"negative entry count in a leaf",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t) {
         // As a signed 16-bit number 0xFFFB is -5, which a check against an upper limit alone
         // would let through.
         patch16(p, leaf, 12, 0xFFFB);
       },
       kErrDamaged},
      {"key start past the page",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t) { patch16(p, leaf, 14, 900); },
       kErrDamaged},
      {"key start inside the entries",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t) { patch16(p, leaf, 14, 17); },
       kErrDamaged},
      {"key offset past the page",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t) { patch16(p, leaf, 16, 60000); },
       kErrDamaged},
      {"key length past the page",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t) { patch16(p, leaf, 18, 5000); },
       kErrDamaged},
      {"branch child zero",
       [](const std::string& p, uint32_t root, uint32_t, uint32_t) { patch32(p, root, 24, 0); },
       kErrDamaged},
      {"branch child past last page",
       [](const std::string& p, uint32_t root, uint32_t, uint32_t last) {
         // Based on the real last page, so the number is out of range however many pages the build
         // made.
         patch32(p, root, 24, last + 5);
       },
       kErrDamaged},
      {"leftmost child is the page itself",
       [](const std::string& p, uint32_t root, uint32_t, uint32_t) { patch32(p, root, 0, root); },
       kErrDamaged},
      {"root is a free page",
       [](const std::string& p, uint32_t root, uint32_t, uint32_t) { patch32(p, root, 0, 0); },
       kErrDamaged},
      {"sibling past last page",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t last) {
         patch32(p, leaf, 8, last + 1);
       },
       kErrDamaged},
      {"sibling into the header page",
       [](const std::string& p, uint32_t, uint32_t leaf, uint32_t) {
         // Page 0 is "none": the chain simply ends early, and then a
         // cursor step back from the end meets the real last leaf.
         patch32(p, leaf, 8, 0);
       },
       kErrNone},
      {"page missing from the file",
       [](const std::string& p, uint32_t, uint32_t, uint32_t last) {
         // Keeps pages 0 to last - 1: with last = 20 the file is cut to 1280 bytes. The header
         // still names page 20, so reading it comes up short.
         truncate_file(p, long(last) * kPage);
       },
       kErrPageGet},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = build("p" + std::to_string(n++) + ".idx");
    // Read before the damage, so the numbers describe the intact file.
    uint32_t root = header_field(path, 2), first = header_field(path, 10);
    uint32_t last = header_field(path, 6);
    // A root of 0 means an empty tree, and the root patches would then land in the header.
    ASSERT_GT(root, 0u);
    c.damage(path, root, first, last);
    IndexFile* f = bt_open(path.c_str(), nullptr);
    // The header is untouched in these cases, so the open must succeed, even for the shortened
    // file.
    ASSERT_NE(f, nullptr) << c.what;
    EXPECT_EQ(probe(f), c.kind) << c.what;
    bt_close(f);
  }
}

TEST_F(HostileFileTest, CyclesEndWithAFailure) {
  // A leaf chain that turns back on itself, consistent in both directions.
  std::string path = build("cycle.idx");
  uint32_t first = header_field(path, 10), last_leaf = header_field(path, 14);
  // Both ends are patched so that the two leaves name each other as neighbours; comparing left and
  // right links cannot reveal the cycle. No check word needs fixing, as only leaf pages change.
  patch32(path, last_leaf, 8, first);
  patch32(path, first, 4, last_leaf);
  IndexFile* f = bt_open(path.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  int32_t rec;
  // The step limit turns an endless walk into a failed expectation: r would still be 1 and not -1.
  int r = 0, steps = 0;
  while ((r = bt_next(f, &rec)) == 1 && steps < 100000) ++steps;
  EXPECT_EQ(r, -1);
  EXPECT_EQ(bt_error_kind, kErrDamaged);
  EXPECT_EQ(bt_error_site, kSiteNext);
  // From the first entry of the first leaf, a step back follows the patched left link to the last
  // leaf and enters the cycle from the other side.
  cursor_set(f, kCursorOn, first, 0);
  steps = 0;
  while ((r = bt_prev(f, &rec)) == 1 && steps < 100000) ++steps;
  EXPECT_EQ(r, -1);
  EXPECT_EQ(bt_error_site, kSitePrev);
  bt_close(f);

  // A free list whose head is a page of the tree.
  std::string p2 = build("freelist.idx");
  uint32_t root = header_field(p2, 2);
  // The tree itself stays intact, so probe's finds and walks succeed. The failure comes when an
  // insert has to split and takes its new page from the free list, hence the allocate site below.
  patch32(p2, 0, 18, root);
  fix_check_word(p2);
  f = bt_open(p2.c_str(), nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(probe(f), kErrDamaged);
  EXPECT_EQ(bt_error_site, kSiteAllocate);
  bt_close(f);
}

}  // namespace
