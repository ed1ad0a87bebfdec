/*
 * Gives the index tests something to measure the engine against: a scratch directory, a model
 * ordering, content and structure checks, and raw file access. A test keeps a sorted set of
 * entries beside the index. Both check_tree and walk_equals copy that set into a vector and
 * compare it by position, the first with the leaf entries the shared checker collected, the second
 * with what the cursor returns. The file helpers bypass the engine, so changes still held in its
 * buffers do not show until they are flushed.
 */
#include "tests/db/btree/tree_checker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "db/btree/page.h"
#include "db/btree/tree.h"

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "btree-test-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so it needs a writable, null-terminated
  // copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  dir_ = made ? made : tmpl;
}

TempDir::~TempDir() {
  // With an error_code, a failed removal is not thrown out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

int model_compare_keys(const std::string& a, const std::string& b) {
  auto ua = reinterpret_cast<const unsigned char*>(a.data());
  auto ub = reinterpret_cast<const unsigned char*>(b.data());
  // Both keys must start with 0xFF for the byte comparison; a mixed pair takes the caseless one.
  bool bytes = !a.empty() && !b.empty() && ua[0] == 0xFF && ub[0] == 0xFF;
  return bytes ? bt_compare_bytes(ua, uint16_t(a.size()), ub, uint16_t(b.size()))
               : bt_compare_nocase(ua, uint16_t(a.size()), ub, uint16_t(b.size()));
}

int model_compare(const ModelEntry& a, const ModelEntry& b) {
  int c = model_compare_keys(a.key, b.key);
  if (c != 0) return c;
  // The record number breaks ties, so equal keys with different records stay separate in the set.
  return a.record < b.record ? -1 : (a.record > b.record ? 1 : 0);
}

bool ModelLess::operator()(const ModelEntry& a, const ModelEntry& b) const {
  return model_compare(a, b) < 0;
}

std::string CheckReport::text() const {
  std::string s;
  for (const auto& p : problems) s += p + "\n";
  return s;
}

CheckReport check_tree(IndexFile* handle, const Model& model,
                       int (*compare)(const ModelEntry&, const ModelEntry&),
                       const CheckOptions& options) {
  TreeCheckOptions tree_options;
  tree_options.strict_sharing = options.strict_sharing;
  tree_options.all_pages_accounted = options.all_pages_accounted;
  TreeCheckResult result = check_index_tree(handle, compare, tree_options);
  CheckReport report;
  // The cap covers structural problems and model differences together, so a badly damaged tree may
  // fill the report before the model is mentioned.
  auto add = [&](const std::string& problem) {
    if (report.problems.size() < tree_options.max_problems) report.problems.push_back(problem);
  };
  for (const TreeProblem& p : result.problems) add(tree_problem_text(p));
  const std::vector<ModelEntry>& leaves = result.leaf_entries;
  std::vector<ModelEntry> want(model.begin(), model.end());
  if (want.size() != leaves.size()) {
    add("leaves hold " + std::to_string(leaves.size()) + " entries, model " +
        std::to_string(want.size()));
  } else {
    for (size_t i = 0; i < want.size(); ++i) {
      // Stricter than the set's order: keys differing only in letter case count as a difference
      // here.
      if (want[i].key != leaves[i].key || want[i].record != leaves[i].record) {
        add("entry " + std::to_string(i) + " is " + describe_entry(leaves[i]) + ", model " +
            describe_entry(want[i]));
        // One missing or extra entry shifts all that follow, so only the first difference is
        // reported.
        break;
      }
    }
  }
  return report;
}

std::string current_key(IndexFile* handle) {
  uint16_t len = 0;
  if (bt_current_key_length(handle, &len) != 1) return "";
  std::vector<unsigned char> buf(len + 1u);
  if (bt_current_key(handle, buf.data(), uint16_t(len + 1)) != 1) return "";
  // Built from the length, so zero bytes inside a key survive and the spare last byte is dropped.
  return std::string(reinterpret_cast<const char*>(buf.data()), len);
}

bool walk_equals(IndexFile* handle, const Model& model, std::string* why) {
  cursor_set(handle, kCursorBegin, 0, 0);
  std::vector<ModelEntry> want(model.begin(), model.end());
  size_t i = 0;
  int32_t rec = 0;
  int r;
  while ((r = bt_next(handle, &rec)) == 1) {
    ModelEntry got{current_key(handle), rec};
    if (i >= want.size() || got.key != want[i].key || got.record != want[i].record) {
      *why = "forward walk differs at " + std::to_string(i) + ": got " + describe_entry(got) +
             (i < want.size() ? ", model " + describe_entry(want[i]) : ", model ended");
      return false;
    }
    ++i;
  }
  // Only -3 is a proper forward end; any other code fails the walk even if every entry matched.
  if (r != -3 || i != want.size()) {
    *why = "forward walk ended with " + std::to_string(r) + " after " + std::to_string(i) + " of " +
           std::to_string(want.size());
    return false;
  }
  // The cursor is not reset: the backward walk relies on the forward one having run past the last
  // entry. Here i counts entries still expected, so with three the first bt_prev must return
  // want[2].
  i = want.size();
  while ((r = bt_prev(handle, &rec)) == 1) {
    ModelEntry got{current_key(handle), rec};
    if (i == 0 || got.key != want[i - 1].key || got.record != want[i - 1].record) {
      *why = "backward walk differs at " + std::to_string(i) + ": got " + describe_entry(got);
      return false;
    }
    --i;
  }
  if (r != -2 || i != 0) {
    *why = "backward walk ended with " + std::to_string(r) + " with " + std::to_string(i) +
           " entries left";
    return false;
  }
  return true;
}

std::vector<unsigned char> read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, long offset, const std::vector<unsigned char>& b) {
  // Opening for both reading and writing keeps the existing contents; output alone would truncate
  // the file.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void truncate_file(const std::string& path, long length) {
  std::filesystem::resize_file(path, std::uintmax_t(length));
}

bool disk_header_ok(const std::string& path, std::string* why) {
  std::vector<unsigned char> f = read_file_bytes(path);
  if (f.size() < 26) {
    *why = "file shorter than the header";
    return false;
  }
  uint16_t w = 0;
  // XORs the twelve 16-bit words at offsets 0 to 22; the result must equal the word at 24, hence
  // the 26-byte minimum.
  for (int off = 0; off < 24; off += 2) w ^= get16(&f[off]);
  if (w != get16(&f[24])) {
    *why = "check word does not match";
    return false;
  }
  uint16_t ps = get16(&f[0]);
  uint32_t last = get32(&f[6]);
  // The header is page 0, so 64-byte pages with last page 5 need 6 * 64 = 384 bytes.
  if (f.size() != size_t(last + 1) * ps) {
    *why = "file is " + std::to_string(f.size()) + " bytes, expected " +
           std::to_string(size_t(last + 1) * ps);
    return false;
  }
  return true;
}
