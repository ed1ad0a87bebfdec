// Seeded random damage of index files. Valid files of several shapes and
// page sizes are damaged by mutations (byte flips, runs of zeros or 0xFF,
// truncation, junk appended, pages swapped or copied, header and node
// fields set to extremes, links into cycles) and then put through every
// operation of the engine in a guarded child process. Each operation must
// give one of its documented results, every walk must end within a bound
// set by the file's size, no allocation may exceed the page buffers by
// more than a small record, and nothing may crash, hang or trip a
// sanitizer. A fault names the shape, page size and seed that reproduce it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/btree/page.h"
#include "tests/db/btree/engine_fixture.h"
#include "tests/support/file_damage.h"
#include "tests/support/guarded_alloc_hooks.h"
#include "tests/support/guarded_run.h"

namespace {

constexpr int kPoolPage = 512;
constexpr unsigned kCaseSeconds = 5;
// The page buffers are kPoolPage bytes; handles, file records, paths and
// key copies are far smaller.
constexpr size_t kAllocationLimit = 4096;
// Pages one operation may add to a file: two per level of the deepest
// tree the engine descends, and the new roots.
constexpr int kMaxGrowthPages = 256;

enum ShapeKind { kEmpty, kOneLeaf, kLevels, kFreed, kRuns };

struct Shape {
  ShapeKind kind;
  int page_size;
  std::vector<unsigned char> bytes;
  std::vector<ModelEntry> entries;  // what the valid file holds
};

std::string key_for(int i, int max_len, Rng* rng) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", i);
  std::string k(text);
  int cap = max_len < 32 ? max_len : 32;
  int len = 4 + int(rng->below(uint32_t(cap - 3)));
  while (int(k.size()) < len) k.push_back(char('a' + rng->below(26)));
  if (int(k.size()) > cap) k.resize(size_t(cap));
  return k;
}

// Builds a valid file of one shape in `dir` and reads it back.
Shape build_shape(const TempDir& dir, ShapeKind kind, int page_size) {
  Shape s{kind, page_size, {}, {}};
  std::string path = dir.path("shape.idx");
  std::remove(path.c_str());
  IndexFile* f = bt_create(path.c_str(), nullptr, page_size);
  EXPECT_NE(f, nullptr);
  if (!f) return s;
  Rng rng{uint64_t(page_size) * 131 + uint64_t(kind)};
  int max_len = max_key_length(page_size);
  auto add = [&](const std::string& k, int32_t rec) {
    EXPECT_EQ(bt_insert(f, k.data(), uint16_t(k.size()), rec, 1), 1);
    s.entries.push_back({k, rec});
  };
  switch (kind) {
    case kEmpty:
      break;
    case kOneLeaf:
      for (int i = 0; i < 2; ++i) add(key_for(i, max_len < 8 ? max_len : 8, &rng), i);
      break;
    case kLevels:
      for (int i = 0; i < 200; ++i) add(key_for(i, max_len, &rng), i * 7 - 300);
      break;
    case kFreed: {
      for (int i = 0; i < 200; ++i) add(key_for(i, max_len, &rng), i);
      std::vector<ModelEntry> kept;
      for (size_t i = 0; i < s.entries.size(); ++i) {
        const ModelEntry& e = s.entries[i];
        if (i % 5 != 0) {
          EXPECT_EQ(bt_delete(f, e.key.data(), uint16_t(e.key.size()), e.record), 1);
        } else {
          kept.push_back(e);
        }
      }
      s.entries = kept;
      break;
    }
    case kRuns:
      for (int i = 0; i < 150; ++i) add(std::string(size_t(1 + i % 4), char('A' + i % 5)), i);
      break;
  }
  EXPECT_EQ(bt_close(f), 1);
  s.bytes = read_file_bytes(path);
  std::remove(path.c_str());
  return s;
}

uint32_t header32(const FileImage& b, size_t at) {
  return b.size() >= at + 4 ? get32(&b[at]) : 0;
}

// One to three mutations of an index file image: generic ones, header
// fields and node fields set to extremes, and links made to point at
// their own page, at each other, past the end or at page 0.
std::string damage_index(FileImage* image, int page_size, Rng* rng) {
  FileImage& b = *image;
  const size_t P = size_t(page_size);
  uint32_t last = header32(b, 6), root = header32(b, 2);
  std::string done;
  int n = 1 + int(rng->below(3));
  for (int m = 0; m < n; ++m) {
    if (!done.empty()) done += "; ";
    uint32_t page = last ? 1 + rng->below(last) : 0;
    uint32_t other = last ? 1 + rng->below(last) : 0;
    size_t base = size_t(page) * P;
    const uint32_t nears[] = {page, other, last, root, 0};
    uint32_t near = nears[rng->below(5)];
    char text[128];
    switch (rng->below(8)) {
      case 0:
      case 1:
        done += damage_bytes(image, P, rng);
        break;
      case 2: {
        static const size_t offsets[] = {0, 2, 6, 10, 14, 18, 22};
        size_t at = offsets[rng->below(7)];
        uint32_t v;
        if (at == 0 || at == 22) {
          v = extreme16(
              rng, at == 0 ? uint16_t(page_size) : uint16_t(b.size() > 23 ? get16(&b[22]) : 0));
          image_put16(image, at, uint16_t(v));
        } else {
          v = extreme32(rng, near);
          image_put32(image, at, v);
        }
        bool fix = rng->chance(90);
        if (fix) image_reseal_header(image);
        std::snprintf(text, sizeof text, "header field %zu set to %u%s", at, v,
                      fix ? "" : " (check word left)");
        done += text;
        break;
      }
      case 3: {
        if (!page) {
          done += "no node page";
          break;
        }
        static const size_t offsets[] = {0, 4, 8, 12, 14};
        size_t at = offsets[rng->below(5)];
        uint32_t v;
        if (at < 12) {
          v = rng->chance(15) ? kLeafMark : extreme32(rng, near);
          image_put32(image, base + at, v);
        } else {
          uint16_t was = b.size() >= base + at + 2 ? get16(&b[base + at]) : 0;
          v = extreme16(rng, at == 14 ? uint16_t(page_size) : was);
          image_put16(image, base + at, uint16_t(v));
        }
        std::snprintf(text, sizeof text, "page %u field %zu set to %u", page, at, v);
        done += text;
        break;
      }
      case 4: {
        if (!page || b.size() < base + P) {
          done += "no node page";
          break;
        }
        int count = int16_t(get16(&b[base + 12]));
        bool leaf = get32(&b[base]) == kLeafMark;
        size_t e = leaf ? 8 : 12;
        int slot = int(rng->below(uint32_t(count > 0 ? count + 1 : 2)));
        static const size_t fields[] = {0, 2, 4, 8};
        size_t f = fields[rng->below(leaf ? 3 : 4)];
        size_t at = base + 16 + size_t(slot) * e + f;
        uint32_t v;
        if (f < 4) {
          v = extreme16(rng, uint16_t(page_size));
          image_put16(image, at, uint16_t(v));
        } else {
          v = extreme32(rng, near);
          image_put32(image, at, v);
        }
        std::snprintf(text, sizeof text, "page %u entry %d field %zu set to %u", page, slot, f, v);
        done += text;
        break;
      }
      case 5: {
        if (!page) {
          done += "no node page";
          break;
        }
        // Two pages linked to each other (or one to itself) on a level.
        image_put32(image, base + 8, other);
        image_put32(image, size_t(other) * P + 4, page);
        std::snprintf(text, sizeof text, "page %u linked right to %u and back", page, other);
        done += text;
        break;
      }
      case 7: {
        // Bytes of stored keys changed: every page keeps its layout, but
        // keys fall out of order and separators stop matching.
        if (!page || b.size() < base + P) {
          done += "no node page";
          break;
        }
        uint16_t start = get16(&b[base + 14]);
        if (start >= P) {
          done += "no key bytes";
          break;
        }
        int n = 1 + int(rng->below(4));
        for (int i = 0; i < n; ++i) {
          size_t at = base + start + rng->below(uint32_t(P - start));
          b[at] = rng->chance(50) ? uint8_t(rng->below(256)) : uint8_t(rng->chance(50) ? 0 : 0xFF);
        }
        std::snprintf(text, sizeof text, "page %u: %d key bytes changed", page, n);
        done += text;
        break;
      }
      default: {
        if (!page) {
          done += "no node page";
          break;
        }
        // A page put on the free list (its link at another page), or a
        // branch whose leftmost child is another page of the file.
        if (rng->chance(50)) {
          image_put32(image, base, 0);
          image_put32(image, base + 4, rng->chance(50) ? page : other);
          image_put32(image, 18, page);
          image_reseal_header(image);
          std::snprintf(text, sizeof text, "page %u made the free-list head", page);
        } else {
          image_put32(image, base, other);
          std::snprintf(text, sizeof text, "page %u given leftmost child %u", page, other);
        }
        done += text;
        break;
      }
    }
  }
  return done;
}

const char* shape_name(ShapeKind k) {
  static const char* const names[] = {"empty", "one leaf", "levels", "freed pages", "key runs"};
  return names[k];
}

// Checks results of one damaged file's operations; the first violation is
// kept as the complaint.
class Probe {
 public:
  Probe(const std::string& path, int page_size) : path_(path), page_size_(page_size) {}
  const std::string& complaint() const { return complaint_; }
  bool failed() const { return !complaint_.empty(); }

  // Checks that result r of `what` is one of `allowed`.
  int check(const char* what, int r, std::initializer_list<int> allowed,
            bool kind_may_be_0 = false) {
    if (failed()) return r;
    bool fine = false;
    for (int a : allowed) fine = fine || a == r;
    if (!fine) {
      complain(std::string(what) + " gave " + std::to_string(r));
    } else if (r == -1 && !kind_may_be_0 && (bt_error_kind < 1 || bt_error_kind > kErrNotFound)) {
      complain(std::string(what) + " failed with error kind " + std::to_string(bt_error_kind));
    }
    return r;
  }
  void complain(const std::string& text) {
    if (complaint_.empty()) complaint_ = text;
  }

  // Walks with bt_next (forward) or bt_prev until the walk ends.
  void walk(IndexFile* f, bool forward, const char* what) {
    int32_t rec = 0;
    // Every leaf the file holds now visited once, each with as many
    // entries as a page can hold.
    struct stat st;
    long size = stat(path_.c_str(), &st) == 0 ? long(st.st_size) : 0;
    long step_cap = (size / page_size_ + 2) * ((page_size_ - 16) / 8 + 1) + 4;
    for (long steps = 0; !failed(); ++steps) {
      int r = forward ? bt_next(f, &rec) : bt_prev(f, &rec);
      check(what, r, {1, -1, -2, -3});
      if (r != 1) return;
      if (steps > step_cap) {
        complain(std::string(what) + " did not end within " + std::to_string(step_cap) + " steps");
        return;
      }
      if ((steps & 63) == 0) read_current(f);
    }
  }

  // Checks that the last operation grew the file by a bounded number of
  // pages: a few per level of the tree, never in proportion to the file.
  void growth(const char* what) {
    long size = file_size();
    if (last_size_ >= 0 && size - last_size_ > long(kMaxGrowthPages) * page_size_)
      complain(std::string(what) + " grew the file from " + std::to_string(last_size_) + " to " +
               std::to_string(size) + " bytes");
    last_size_ = size;
  }

  // Reads the entry under the cursor every way there is.
  void read_current(IndexFile* f) {
    int32_t rec = 0;
    check("bt_current", bt_current(f, &rec), {1, -1, -2, -3});
    uint16_t len = 0;
    int r = check("bt_current_key_length", bt_current_key_length(f, &len), {1, -1, -2, -3});
    if (r == 1 && len > page_size_) complain("key length " + std::to_string(len) + " > page");
    for (uint16_t size : {uint16_t(0), uint16_t(1), uint16_t(len), uint16_t(len + 1)}) {
      // Exactly `size` bytes, so that a write past them is an overflow the
      // sanitizer sees; a guard byte catches it in the plain build.
      std::vector<unsigned char> buffer(size_t(size) + 1, 0xA5);
      check("bt_current_key", bt_current_key(f, size ? buffer.data() : nullptr, size),
            {1, -1, -2, -3});
      if (buffer[size] != 0xA5) complain("bt_current_key wrote past its buffer");
    }
  }

 private:
  long file_size() const {
    struct stat st;
    return stat(path_.c_str(), &st) == 0 ? long(st.st_size) : 0;
  }
  std::string path_;
  int page_size_;
  long last_size_ = -1;
  std::string complaint_;
};

std::string random_key(Rng* rng, int page_size) {
  int len = int(rng->below(uint32_t(max_key_length(page_size) + 2)));
  std::string k;
  for (int i = 0; i < len; ++i) k.push_back(char(rng->below(256)));
  return k;
}

// Opens the damaged file and runs every operation on it.
std::string exercise(const std::string& path, const Shape& shape, const FileImage& image,
                     Rng* rng) {
  // The page size the file claims when the engine may accept it.
  int page_size = image.size() >= 2 ? get16(&image[0]) : 0;
  if (page_size < kMinPageSize || page_size > kPoolPage) page_size = shape.page_size;
  Probe p(path, page_size);
  p.growth("writing the file");
  IndexFile* f = bt_open(path.c_str(), nullptr);
  if (!f) {
    p.check("bt_open", -1, {-1});
    return p.complaint();
  }
  // A second handle with the other comparator, as the table layer opens.
  IndexFile* g = bt_open(path.c_str(), bt_compare_bytes);
  p.check("second bt_open", g ? 1 : -1, {1});
  p.walk(f, true, "forward walk");
  p.read_current(f);
  int32_t rec = 0;
  p.check("bt_last", bt_last(f, &rec), {1, -1, -2});
  p.walk(f, false, "backward walk");
  p.read_current(f);

  auto pick = [&]() -> ModelEntry {
    if (shape.entries.empty() || rng->chance(30))
      return {random_key(rng, shape.page_size), int32_t(rng->next())};
    return shape.entries[rng->below(uint32_t(shape.entries.size()))];
  };
  for (int i = 0; i < 8 && !p.failed(); ++i) {
    ModelEntry e = pick();
    int32_t got = e.record;
    p.check("bt_find", bt_find(f, e.key.data(), uint16_t(e.key.size()), &got), {2, 3, -1, -3});
    p.read_current(f);
    for (int s = 0; s < 3; ++s) p.check("bt_next after find", bt_next(f, &got), {1, -1, -3});
    got = e.record;
    p.check("bt_find_entry", bt_find_entry(f, e.key.data(), uint16_t(e.key.size()), &got),
            {2, 3, -1, -3});
    for (int s = 0; s < 3; ++s) p.check("bt_prev after find", bt_prev(f, &got), {1, -1, -2});
  }
  for (int i = 0; i < 12 && !p.failed(); ++i) {
    ModelEntry e = pick();
    bool too_long = int(e.key.size()) > max_key_length(page_size);
    p.check("bt_insert",
            bt_insert(i % 2 ? f : g, e.key.data(), uint16_t(e.key.size()), e.record + i,
                      int(rng->below(2))),
            {1, -1}, too_long);
    p.growth("bt_insert");
  }
  for (int i = 0; i < 8 && !p.failed(); ++i) {
    ModelEntry e = pick();
    p.check("bt_delete", bt_delete(f, e.key.data(), uint16_t(e.key.size()), e.record), {1, -1});
    p.growth("bt_delete");
  }
  for (int i = 0; i < 6 && !p.failed(); ++i) {
    ModelEntry e = pick();
    std::string k = random_key(rng, shape.page_size);
    bool too_long = int(k.size()) > max_key_length(page_size);
    p.check("bt_replace",
            bt_replace(g, e.key.data(), uint16_t(e.key.size()), e.record, k.data(),
                       uint16_t(k.size()), e.record ^ 1, int(rng->below(2))),
            {1, -1}, too_long);
    p.growth("bt_replace");
    p.walk(g, rng->chance(50), "walk after replace");
  }
  p.walk(g, true, "forward walk after edits");
  p.check("bt_flush", bt_flush(f), {1, -1});
  if (g) p.check("bt_close", bt_close(g), {1, -1});
  p.check("bt_close", bt_close(f), {1, -1});
  if (p.failed()) return p.complaint();

  f = bt_open(path.c_str(), nullptr);
  if (f) {
    p.walk(f, true, "forward walk after reopening");
    p.check("bt_last after reopening", bt_last(f, &rec), {1, -1, -2});
    p.walk(f, false, "backward walk after reopening");
    p.check("bt_close after reopening", bt_close(f), {1, -1});
  }
  return p.complaint();
}

class CorruptFileTest : public EngineTest {
 protected:
  // Damages each shape's file with `seeds` seeds per page size and runs
  // every operation on each damaged copy, all in guarded children.
  void run_shape(ShapeKind kind, int seeds) {
    seeds = damage_seed_count(seeds);
    for (int page_size : {33, 47, 64, 128, 512}) {
      Shape shape = build_shape(dir, kind, page_size);
      ASSERT_FALSE(shape.bytes.empty());
      std::string path = dir.path("damaged.idx");
      GuardResult r = run_guarded(
          [&]() -> std::string {
            for (int seed = damage_first_seed(); seed <= seeds; ++seed) {
              alarm(kCaseSeconds);
              Rng rng{uint64_t(seed) * 1000003u + uint64_t(page_size) * 17 + uint64_t(kind)};
              std::vector<unsigned char> bytes = shape.bytes;
              std::string done = damage_index(&bytes, page_size, &rng);
              guard_note(std::string(shape_name(kind)) + ", page size " +
                         std::to_string(page_size) + ", seed " + std::to_string(seed) + ": " +
                         done);
              write_whole_file(path, bytes);
              guard_watch_allocations(true);
              std::string complaint = exercise(path, shape, bytes, &rng);
              guard_watch_allocations(false);
              if (!complaint.empty()) return complaint;
            }
            return "";
          },
          kCaseSeconds * 2, kAllocationLimit);
      EXPECT_TRUE(r.ok) << r.what;
    }
  }
};

TEST_F(CorruptFileTest, EmptyIndex) {
  run_shape(kEmpty, 150);
}
TEST_F(CorruptFileTest, OneLeaf) {
  run_shape(kOneLeaf, 150);
}
TEST_F(CorruptFileTest, SeveralLevels) {
  run_shape(kLevels, 150);
}
TEST_F(CorruptFileTest, FreedPages) {
  run_shape(kFreed, 150);
}
TEST_F(CorruptFileTest, SharedKeyRuns) {
  run_shape(kRuns, 150);
}

}  // namespace
