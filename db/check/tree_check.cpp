/*
 * Walks an index tree from its root and records where pages break the tree's rules, along with the
 * leaf entries met on the way. check_index_tree drives a Checker through steps that build on each
 * other: node fills the page levels, page copies and visit counts; chains compares the sibling
 * links with the levels; free_list marks its pages in the same counts; and a page whose count is
 * still 0 at the end is lost. The other functions turn problems and entries into text and define
 * the entry order for table indexes.
 */
#include "db/check/tree_check.h"

#include <cstdio>
#include <map>

#include "db/btree/btree.h"
#include "db/btree/page.h"
#include "db/btree/tree.h"

// Problems past the limit are dropped silently, so a full list means at least that many.
void TreeCheckResult::add(const TreeProblem& problem, size_t max_problems) {
  if (problems.size() < max_problems) problems.push_back(problem);
}

namespace {

// How a kind's message names its page.
enum class Subject : uint8_t {
  kNone,       // detail alone
  kPage,       // "page N: detail"
  kPageSpace,  // "page N detail"
  kFreePage,   // "free page N: detail"
  kLevel,      // "level L: detail"
  kLevelPage,  // "level L: page N detail"
};

struct KindSubject {
  TreeProblemKind kind;
  Subject subject;
};

// Kinds without a row fall back to Subject::kPage in subject_of, giving "page N: detail". The
// kFreePage rows also decide on_free_list, so changing one alters more than the wording.
constexpr KindSubject kSubjects[] = {
    {TreeProblemKind::kPageUnreadable, Subject::kPageSpace},
    {TreeProblemKind::kRoots, Subject::kLevel},
    {TreeProblemKind::kLeftLink, Subject::kLevelPage},
    {TreeProblemKind::kRightLink, Subject::kLevelPage},
    {TreeProblemKind::kEmptyTreeHeader, Subject::kNone},
    {TreeProblemKind::kFirstLeaf, Subject::kNone},
    {TreeProblemKind::kLastLeaf, Subject::kNone},
    {TreeProblemKind::kHeight, Subject::kNone},
    {TreeProblemKind::kFreeListCycle, Subject::kNone},
    {TreeProblemKind::kFreeBeyondLast, Subject::kFreePage},
    {TreeProblemKind::kFreeTwice, Subject::kFreePage},
    {TreeProblemKind::kFreeNotMarked, Subject::kFreePage},
    {TreeProblemKind::kLastPageBeyondFile, Subject::kNone},
    {TreeProblemKind::kPageLost, Subject::kPageSpace},
};

Subject subject_of(TreeProblemKind kind) {
  for (const KindSubject& k : kSubjects)
    if (k.kind == kind) return k.subject;
  return Subject::kPage;
}

}  // namespace

std::string tree_problem_text(const TreeProblem& p) {
  std::string page = std::to_string(p.page);
  std::string level = std::to_string(p.level);
  switch (subject_of(p.kind)) {
    case Subject::kNone:
      return p.detail;
    case Subject::kPage:
      return "page " + page + ": " + p.detail;
    case Subject::kPageSpace:
      return "page " + page + " " + p.detail;
    case Subject::kFreePage:
      return "free page " + page + ": " + p.detail;
    case Subject::kLevel:
      return "level " + level + ": " + p.detail;
    case Subject::kLevelPage:
      return "level " + level + ": page " + page + " " + p.detail;
  }
  return p.detail;
}

bool on_free_list(TreeProblemKind kind) {
  return subject_of(kind) == Subject::kFreePage;
}

std::string describe_entry(const TreeEntry& e) {
  std::string s = "(";
  // Walking the key as unsigned char keeps %02X at two digits; a negative char would print as
  // FFFFFFxx. The key A, NUL with record 5 becomes "(A\x00, 5)".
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

int table_tree_compare(const TreeEntry& a, const TreeEntry& b) {
  auto ua = reinterpret_cast<const unsigned char*>(a.key.data());
  auto ub = reinterpret_cast<const unsigned char*>(b.key.data());
  // Keys that share a first byte of 0xFE or 0xFF are compared as raw bytes, since folding would
  // make the bytes 61 and 41 equal; other pairs ignore letter case. Equal keys are then ordered by
  // record, so 0 means equal keys with the same record.
  bool bytes = !a.key.empty() && !b.key.empty() && ua[0] == ub[0] && ua[0] >= 0xFE;
  int c = bytes ? bt_compare_bytes(ua, uint16_t(a.key.size()), ub, uint16_t(b.key.size()))
                : bt_compare_nocase(ua, uint16_t(a.key.size()), ub, uint16_t(b.key.size()));
  if (c != 0) return c;
  return a.record < b.record ? -1 : (a.record > b.record ? 1 : 0);
}

namespace {

TreeEntry entry_of(const std::vector<unsigned char>& pg, int i) {
  return {std::string(reinterpret_cast<const char*>(pg.data()) + entry_key_offset(pg.data(), i),
                      entry_key_length(pg.data(), i)),
          entry_record(pg.data(), i)};
}

struct Checker {
  SharedIndexFile* sf;
  TreeEntryCompare compare;
  TreeCheckOptions options;
  TreeCheckResult result;
  std::map<uint32_t, int> seen;  // page -> times visited
  std::vector<std::vector<uint32_t>> levels;
  std::map<uint32_t, std::vector<unsigned char>> pages;
  int leaf_depth = -1;

  void problem(TreeProblemKind kind, uint32_t page, const std::string& detail, int level = -1) {
    result.add({kind, page, level, detail}, options.max_problems);
  }

  // Copies the bytes out, so the caller's pointers do not depend on the pool page staying in
  // place.
  bool load(uint32_t page, std::vector<unsigned char>* out) {
    PinnedPage pg(sf->file, bt_page_get(sf->file, page));
    if (!pg) {
      problem(TreeProblemKind::kPageUnreadable, page,
              "cannot be read, pool error " + std::to_string(bt_pool_error));
      return false;
    }
    out->assign(pg.bytes(), pg.bytes() + sf->page_size);
    return true;
  }

  // Checks the subtree of `page`; bounds are optional (null = open).
  void node(uint32_t page, int depth, const TreeEntry* lo, const TreeEntry* hi) {
    auto page_problem = [&](TreeProblemKind kind, const std::string& detail) {
      problem(kind, page, detail);
    };
    if (depth > 64) return page_problem(TreeProblemKind::kTooDeep, "tree too deep");
    if (page == 0 || page > sf->last_page)
      return page_problem(TreeProblemKind::kLinkOutOfRange, "link out of range");
    // Counted before the page is read, so an unreadable page is not reported again as lost. It
    // also ends the recursion when a link leads back to an ancestor.
    if (seen[page]++ > 0) return page_problem(TreeProblemKind::kReachedTwice, "reached twice");
    std::vector<unsigned char> pg;
    if (!load(page, &pg)) return;
    // Kept for chains, which reads the sibling links after the walk. The page joins its level
    // before its contents are judged, so one with a bad layout still counts as a neighbour there,
    // though its children go unvisited.
    pages[page] = pg;
    ++result.tree_pages;
    if (int(levels.size()) <= depth) levels.resize(depth + 1);
    levels[depth].push_back(page);
    const unsigned char* p = pg.data();
    if (node_is_free(p))
      return page_problem(TreeProblemKind::kFreeInTree, "free page inside the tree");
    // Entry offsets and lengths come from the page itself, so nothing below may run on a page that
    // fails this test.
    if (!node_layout_ok(p, sf->page_size, sf->last_page))
      return page_problem(TreeProblemKind::kBadLayout, "bad layout");
    int n = node_count(p);
    bool leaf = node_is_leaf(p);
    if (leaf && n < 1) page_problem(TreeProblemKind::kEmptyLeaf, "leaf without entries");
    if (!leaf && n < 0) page_problem(TreeProblemKind::kEmptyBranch, "branch without children");
    for (int i = 0; i < n; ++i) {
      TreeEntry e = entry_of(pg, i);
      // A result of 0 is out of order too: with table_tree_compare a key may repeat with records 5
      // and 9, but not twice with the same record.
      if (i > 0 && compare(entry_of(pg, i - 1), e) >= 0)
        page_problem(TreeProblemKind::kOutOfOrder, "entries " + std::to_string(i - 1) + " and " +
                                                       std::to_string(i) + " out of order");
      // The lower bound is inclusive and the upper one exclusive: an entry equal to a separator
      // belongs to the child on its right.
      if (lo && compare(*lo, e) > 0)
        page_problem(TreeProblemKind::kBelowBound, "entry " + describe_entry(e) + " below bound");
      if (hi && compare(e, *hi) >= 0)
        page_problem(TreeProblemKind::kNotBelowBound,
                     "entry " + describe_entry(e) + " not below bound");
      if (i > 0) {
        bool same = entries_share(p, i - 1, i);
        bool equal = entry_of(pg, i - 1).key == e.key;
        if (same && !equal)
          page_problem(TreeProblemKind::kSharedUnequal, "shared key bytes of unequal keys");
        if (options.strict_sharing && leaf && equal && !same)
          page_problem(
              TreeProblemKind::kEqualUnshared,
              "equal keys " + std::to_string(i - 1) + "," + std::to_string(i) + " not shared");
      }
    }
    if (leaf) {
      if (leaf_depth < 0) leaf_depth = depth;
      if (leaf_depth != depth) page_problem(TreeProblemKind::kLeafDepth, "leaf at another depth");
      for (int i = 0; i < n; ++i) result.leaf_entries.push_back(entry_of(pg, i));
      return;
    }
    // A branch with n entries has n + 1 children, numbered from -1. With entries K0 and K1, child
    // -1 covers lo up to K0, child 0 covers K0 up to K1, and child 1 covers K1 up to hi. Going
    // left to right puts leaf_entries and the lists in levels in tree order.
    for (int i = -1; i < n; ++i) {
      TreeEntry sep_lo, sep_hi;
      const TreeEntry* l = lo;
      const TreeEntry* h = hi;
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

  // The expected neighbours come from the walk, not from the links: in a level of pages 3, 7 and
  // 9, page 7 must name 3 and 9, and page 3 must have 0 on its left. A page that could not be read
  // is absent from its level, so links that name it are reported as well.
  void chains() {
    for (size_t d = 0; d < levels.size(); ++d) {
      const auto& lv = levels[d];
      int level = int(d);
      if (d == 0 && lv.size() != 1)
        problem(TreeProblemKind::kRoots, kNoTreePage, "more than one root", level);
      for (size_t i = 0; i < lv.size(); ++i) {
        const unsigned char* p = pages[lv[i]].data();
        uint32_t want_left = i == 0 ? 0 : lv[i - 1];
        uint32_t want_right = i + 1 == lv.size() ? 0 : lv[i + 1];
        if (node_left(p) != want_left)
          problem(TreeProblemKind::kLeftLink, lv[i],
                  "left link " + std::to_string(node_left(p)) + ", expected " +
                      std::to_string(want_left),
                  level);
        if (node_right(p) != want_right)
          problem(TreeProblemKind::kRightLink, lv[i],
                  "right link " + std::to_string(node_right(p)) + ", expected " +
                      std::to_string(want_right),
                  level);
      }
    }
  }

  // Free pages are chained through the field that holds the left link in a tree page. The first
  // bad page ends the walk, so free pages behind it may later be reported as lost.
  void free_list() {
    uint32_t page = sf->free_list;
    for (uint32_t steps = 0; page != 0; ++steps) {
      if (steps > sf->last_page)
        return problem(TreeProblemKind::kFreeListCycle, kNoTreePage, "free list has a cycle");
      if (page > sf->last_page)
        return problem(TreeProblemKind::kFreeBeyondLast, page, "beyond last_page");
      if (seen[page]++ > 0)
        return problem(TreeProblemKind::kFreeTwice, page, "also in the tree or listed twice");
      std::vector<unsigned char> pg;
      if (!load(page, &pg)) return;
      if (!node_is_free(pg.data()))
        return problem(TreeProblemKind::kFreeNotMarked, page, "not marked free");
      ++result.free_pages;
      page = node_left(pg.data());
    }
  }
};

}  // namespace

TreeCheckResult check_index_tree(IndexFile* handle, TreeEntryCompare compare,
                                 const TreeCheckOptions& options) {
  Checker c{handle->shared, compare, options, {}, {}, {}, {}, -1};
  SharedIndexFile* sf = c.sf;
  if (sf->root_page == 0) {
    if (sf->first_leaf != 0 || sf->last_leaf != 0 || sf->height != 0)
      c.problem(TreeProblemKind::kEmptyTreeHeader, kNoTreePage,
                "empty tree with leaf ends or height set");
  } else {
    c.node(sf->root_page, 0, nullptr, nullptr);
    c.chains();
    // levels stays empty when the root could not be loaded, and back() needs an element. Otherwise
    // the last level is the deepest, and its end pages should be the header's leaf ends; a lone
    // root leaf has height 1.
    if (!c.levels.empty()) {
      const auto& leaves = c.levels.back();
      if (sf->first_leaf != leaves.front())
        c.problem(TreeProblemKind::kFirstLeaf, kNoTreePage,
                  "first_leaf " + std::to_string(sf->first_leaf) + ", expected " +
                      std::to_string(leaves.front()));
      if (sf->last_leaf != leaves.back())
        c.problem(TreeProblemKind::kLastLeaf, kNoTreePage,
                  "last_leaf " + std::to_string(sf->last_leaf) + ", expected " +
                      std::to_string(leaves.back()));
      if (sf->height != c.levels.size())
        c.problem(TreeProblemKind::kHeight, kNoTreePage,
                  "height " + std::to_string(sf->height) + ", expected " +
                      std::to_string(c.levels.size()));
    }
  }
  c.free_list();
  if (options.all_pages_accounted) {
    // A damaged header may claim far more pages than the file holds; the
    // pages past the file's end are one problem, not one each.
    uint32_t last = sf->last_page;
    // With last_page 500 and 10 pages on disk, one problem is added and the loop below covers
    // pages 1 to 9. Testing disk_pages > 0 first keeps the unsigned subtraction from wrapping.
    if (sf->disk_pages > 0 && last > sf->disk_pages - 1) {
      c.problem(TreeProblemKind::kLastPageBeyondFile, last,
                "last_page " + std::to_string(last) + " beyond the file's " +
                    std::to_string(sf->disk_pages) + " pages");
      last = sf->disk_pages - 1;
    }
    for (uint32_t p = 1; p <= last; ++p)
      if (c.seen[p] == 0) c.problem(TreeProblemKind::kPageLost, p, "lost");
  }
  return c.result;
}
