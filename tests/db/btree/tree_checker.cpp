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
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  dir_ = made ? made : tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

int model_compare_keys(const std::string& a, const std::string& b) {
  auto ua = reinterpret_cast<const unsigned char*>(a.data());
  auto ub = reinterpret_cast<const unsigned char*>(b.data());
  bool bytes = !a.empty() && !b.empty() && ua[0] == 0xFF && ub[0] == 0xFF;
  return bytes ? bt_compare_bytes(ua, uint16_t(a.size()), ub, uint16_t(b.size()))
               : bt_compare_nocase(ua, uint16_t(a.size()), ub, uint16_t(b.size()));
}

int model_compare(const ModelEntry& a, const ModelEntry& b) {
  int c = model_compare_keys(a.key, b.key);
  if (c != 0) return c;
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

namespace {

std::string describe(const ModelEntry& e) {
  std::string s = "(";
  for (unsigned char c : e.key) {
    char buf[8];
    if (c >= 0x20 && c < 0x7F) {
      s += char(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s + ", " + std::to_string(e.record) + ")";
}

ModelEntry entry_of(const std::vector<unsigned char>& pg, int i) {
  return {std::string(reinterpret_cast<const char*>(pg.data()) + entry_key_offset(pg.data(), i),
                      entry_key_length(pg.data(), i)),
          entry_record(pg.data(), i)};
}

struct Checker {
  SharedIndexFile* sf;
  int (*compare)(const ModelEntry&, const ModelEntry&);
  CheckOptions options;
  CheckReport report;
  std::map<uint32_t, int> seen;  // page -> times visited
  std::vector<std::vector<uint32_t>> levels;
  std::map<uint32_t, std::vector<unsigned char>> pages;
  std::vector<ModelEntry> leaf_entries;
  int leaf_depth = -1;

  void problem(const std::string& s) {
    if (report.problems.size() < 20) report.problems.push_back(s);
  }

  bool load(uint32_t page, std::vector<unsigned char>* out) {
    unsigned char* pg = bt_page_get(sf->file, page);
    if (!pg) {
      problem("page " + std::to_string(page) + " cannot be read, pool error " +
              std::to_string(bt_pool_error));
      return false;
    }
    out->assign(pg, pg + sf->page_size);
    bt_page_put(sf->file, pg);
    return true;
  }

  // Checks the subtree of `page`; bounds are optional (null = open).
  void node(uint32_t page, int depth, const ModelEntry* lo, const ModelEntry* hi) {
    std::string name = "page " + std::to_string(page);
    if (depth > 64) return problem(name + ": tree too deep");
    if (page == 0 || page > sf->last_page) return problem(name + ": link out of range");
    if (seen[page]++ > 0) return problem(name + ": reached twice");
    std::vector<unsigned char> pg;
    if (!load(page, &pg)) return;
    pages[page] = pg;
    if (int(levels.size()) <= depth) levels.resize(depth + 1);
    levels[depth].push_back(page);
    const unsigned char* p = pg.data();
    if (node_is_free(p)) return problem(name + ": free page inside the tree");
    if (!node_layout_ok(p, sf->page_size, sf->last_page)) return problem(name + ": bad layout");
    int n = node_count(p);
    bool leaf = node_is_leaf(p);
    if (leaf && n < 1) problem(name + ": leaf without entries");
    if (!leaf && n < 0) problem(name + ": branch without children");
    for (int i = 0; i < n; ++i) {
      ModelEntry e = entry_of(pg, i);
      if (i > 0 && compare(entry_of(pg, i - 1), e) >= 0)
        problem(name + ": entries " + std::to_string(i - 1) + " and " + std::to_string(i) +
                " out of order");
      if (lo && compare(*lo, e) > 0) problem(name + ": entry " + describe(e) + " below bound");
      if (hi && compare(e, *hi) >= 0) problem(name + ": entry " + describe(e) + " not below bound");
      if (i > 0) {
        bool same = entries_share(p, i - 1, i);
        bool equal = entry_of(pg, i - 1).key == e.key;
        if (same && !equal) problem(name + ": shared key bytes of unequal keys");
        if (options.strict_sharing && leaf && equal && !same)
          problem(name + ": equal keys " + std::to_string(i - 1) + "," + std::to_string(i) +
                  " not shared");
      }
    }
    if (leaf) {
      if (leaf_depth < 0) leaf_depth = depth;
      if (leaf_depth != depth) problem(name + ": leaf at another depth");
      for (int i = 0; i < n; ++i) leaf_entries.push_back(entry_of(pg, i));
      return;
    }
    for (int i = -1; i < n; ++i) {
      ModelEntry sep_lo, sep_hi;
      const ModelEntry* l = lo;
      const ModelEntry* h = hi;
      if (i >= 0) {
        sep_lo = entry_of(pg, i);
        l = &sep_lo;
      }
      if (i + 1 < n) {
        sep_hi = entry_of(pg, i + 1);
        h = &sep_hi;
      }
      node(branch_child(p, i), depth + 1, l, h);
    }
  }

  void chains() {
    for (size_t d = 0; d < levels.size(); ++d) {
      const auto& lv = levels[d];
      std::string name = "level " + std::to_string(d);
      if (d == 0 && lv.size() != 1) problem(name + ": more than one root");
      for (size_t i = 0; i < lv.size(); ++i) {
        const unsigned char* p = pages[lv[i]].data();
        uint32_t want_left = i == 0 ? 0 : lv[i - 1];
        uint32_t want_right = i + 1 == lv.size() ? 0 : lv[i + 1];
        if (node_left(p) != want_left)
          problem(name + ": page " + std::to_string(lv[i]) + " left link " +
                  std::to_string(node_left(p)) + ", expected " + std::to_string(want_left));
        if (node_right(p) != want_right)
          problem(name + ": page " + std::to_string(lv[i]) + " right link " +
                  std::to_string(node_right(p)) + ", expected " + std::to_string(want_right));
      }
    }
  }

  void free_list() {
    uint32_t page = sf->free_list;
    for (uint32_t steps = 0; page != 0; ++steps) {
      std::string name = "free page " + std::to_string(page);
      if (steps > sf->last_page) return problem("free list has a cycle");
      if (page > sf->last_page) return problem(name + ": beyond last_page");
      if (seen[page]++ > 0) return problem(name + ": also in the tree or listed twice");
      std::vector<unsigned char> pg;
      if (!load(page, &pg)) return;
      if (!node_is_free(pg.data())) return problem(name + ": not marked free");
      page = node_left(pg.data());
    }
  }
};

}  // namespace

CheckReport check_tree(IndexFile* handle, const Model& model,
                       int (*compare)(const ModelEntry&, const ModelEntry&),
                       const CheckOptions& options) {
  Checker c{handle->shared, compare, options, {}, {}, {}, {}, {}, -1};
  SharedIndexFile* sf = c.sf;
  if (sf->root_page == 0) {
    if (sf->first_leaf != 0 || sf->last_leaf != 0 || sf->height != 0)
      c.problem("empty tree with leaf ends or height set");
  } else {
    c.node(sf->root_page, 0, nullptr, nullptr);
    c.chains();
    if (!c.levels.empty()) {
      const auto& leaves = c.levels.back();
      if (sf->first_leaf != leaves.front())
        c.problem("first_leaf " + std::to_string(sf->first_leaf) + ", expected " +
                  std::to_string(leaves.front()));
      if (sf->last_leaf != leaves.back())
        c.problem("last_leaf " + std::to_string(sf->last_leaf) + ", expected " +
                  std::to_string(leaves.back()));
      if (sf->height != c.levels.size())
        c.problem("height " + std::to_string(sf->height) + ", expected " +
                  std::to_string(c.levels.size()));
    }
  }
  c.free_list();
  if (options.all_pages_accounted) {
    for (uint32_t p = 1; p <= sf->last_page; ++p)
      if (c.seen[p] == 0) c.problem("page " + std::to_string(p) + " lost");
  }
  std::vector<ModelEntry> want(model.begin(), model.end());
  if (want.size() != c.leaf_entries.size()) {
    c.problem("leaves hold " + std::to_string(c.leaf_entries.size()) + " entries, model " +
              std::to_string(want.size()));
  } else {
    for (size_t i = 0; i < want.size(); ++i) {
      if (want[i].key != c.leaf_entries[i].key || want[i].record != c.leaf_entries[i].record) {
        c.problem("entry " + std::to_string(i) + " is " + describe(c.leaf_entries[i]) + ", model " +
                  describe(want[i]));
        break;
      }
    }
  }
  return c.report;
}

std::string current_key(IndexFile* handle) {
  uint16_t len = 0;
  if (bt_current_key_length(handle, &len) != 1) return "";
  std::vector<unsigned char> buf(len + 1u);
  if (bt_current_key(handle, buf.data(), uint16_t(len + 1)) != 1) return "";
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
      *why = "forward walk differs at " + std::to_string(i) + ": got " + describe(got) +
             (i < want.size() ? ", model " + describe(want[i]) : ", model ended");
      return false;
    }
    ++i;
  }
  if (r != -3 || i != want.size()) {
    *why = "forward walk ended with " + std::to_string(r) + " after " + std::to_string(i) + " of " +
           std::to_string(want.size());
    return false;
  }
  i = want.size();
  while ((r = bt_prev(handle, &rec)) == 1) {
    ModelEntry got{current_key(handle), rec};
    if (i == 0 || got.key != want[i - 1].key || got.record != want[i - 1].record) {
      *why = "backward walk differs at " + std::to_string(i) + ": got " + describe(got);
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
  for (int off = 0; off < 24; off += 2) w ^= get16(&f[off]);
  if (w != get16(&f[24])) {
    *why = "check word does not match";
    return false;
  }
  uint16_t ps = get16(&f[0]);
  uint32_t last = get32(&f[6]);
  if (f.size() != size_t(last + 1) * ps) {
    *why = "file is " + std::to_string(f.size()) + " bytes, expected " +
           std::to_string(size_t(last + 1) * ps);
    return false;
  }
  return true;
}
