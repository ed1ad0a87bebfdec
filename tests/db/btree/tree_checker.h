// Test support for the index engine: a private temporary directory, an
// engine set-up fixture, a model of the tree's entries, and a checker of
// every structural invariant of an index file.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "db/btree/btree.h"
#include "db/check/tree_check.h"

struct IndexFile;

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// One entry as the tests see it.
using ModelEntry = TreeEntry;

// Entry order of the model: keys whose first byte is 0xFF (the table
// layer's free-space keys) compare byte by byte, every other key without
// letter case, as the two kinds of handle that store them do.
int model_compare_keys(const std::string& a, const std::string& b);
struct ModelLess {
  bool operator()(const ModelEntry& a, const ModelEntry& b) const;
};
using Model = std::set<ModelEntry, ModelLess>;

// What the checker found: empty when every invariant holds.
struct CheckReport {
  std::vector<std::string> problems;
  bool ok() const { return problems.empty(); }
  std::string text() const;
};

struct CheckOptions {
  // Adjacent entries of one leaf whose keys are equal byte for byte must
  // share their key bytes (holds while only insertions have run; a branch
  // that loses a separator in a shift may join equal keys unshared).
  bool strict_sharing = true;
  // Every page 1 .. last_page must be in the tree or on the free list.
  bool all_pages_accounted = true;
};

// Checks the tree of the file behind `handle` through the page pool (the
// in-memory header image included) with the shared checker of
// db/check/tree_check.h, and that the leaves hold exactly `model` (keys
// byte for byte).
CheckReport check_tree(IndexFile* handle, const Model& model,
                       int (*compare)(const ModelEntry&, const ModelEntry&),
                       const CheckOptions& options = {});

// Entry order used by check_tree for the model's comparators.
int model_compare(const ModelEntry& a, const ModelEntry& b);

// Walks the whole index with `handle` from the beginning forwards (bt_next
// from a fresh position) and from the end backwards, reading key and
// record number at each step; true when both walks equal `model`. On a
// difference *why says where.
bool walk_equals(IndexFile* handle, const Model& model, std::string* why);

// Checks the header page on disk after a flush: check word, page size and
// a file length of (last_page + 1) * page_size.
bool disk_header_ok(const std::string& path, std::string* why);

// Reads a whole file / writes bytes at an offset (for damaging files).
std::vector<unsigned char> read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, long offset, const std::vector<unsigned char>& b);
void truncate_file(const std::string& path, long length);

// Reads the key under the cursor as a string (empty on failure).
std::string current_key(IndexFile* handle);
