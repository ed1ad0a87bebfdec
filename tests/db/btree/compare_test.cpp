// The two key orders: every pair of bytes after an equal prefix, letter case,
// and the length rules, each result exactly -1, 0 or +1.
#include "db/btree/compare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int expected_order(int x, int y, bool fold) {
  if (fold) {
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}

int compare(const std::string& a, const std::string& b, bool fold) {
  const auto* ua = reinterpret_cast<const unsigned char*>(a.data());
  const auto* ub = reinterpret_cast<const unsigned char*>(b.data());
  auto n = static_cast<uint16_t>(a.size()), m = static_cast<uint16_t>(b.size());
  return fold ? bt_compare_nocase(ua, n, ub, m) : bt_compare_bytes(ua, n, ub, m);
}

TEST(CompareTest, EveryPairOfBytesAfterAnEqualPrefix) {
  for (bool fold : {true, false}) {
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y) {
        // A prefix equal but for letter case, then the pair, then tails
        // that count only when the pair is equal.
        std::string a = std::string("Key ") + char(x) + "zz";
        std::string b = std::string(fold ? "kEY " : "Key ") + char(y) + "aa";
        int expected = expected_order(x, y, fold);
        ASSERT_EQ(compare(a, b, fold), expected != 0 ? expected : 1)
            << "fold " << fold << " bytes " << x << " " << y;
      }
    }
  }
}

TEST(CompareTest, LengthsDecideOnlyAfterAnEqualCommonPart) {
  struct Case {
    std::string a, b;
    int nocase, bytes;
  };
  const Case cases[] = {
      {"", "", 0, 0},
      {"", std::string(1, '\0'), -1, -1},  // the empty key sorts first
      {std::string(1, '\0'), "", 1, 1},
      {"abc", "ABC", 0, 1},
      {"ab", "ABC", -1, 1},  // equal prefix: the shorter first
      {"ABCD", "abc", 1, -1},
      {"abc", "abc", 0, 0},
      {"a", "b", -1, -1},
      {"_", "a", 1, -1},       // '_' lies between 'Z' and 'a'
      {"\xE4", "\xC4", 1, 1},  // only a-z fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.a, c.b, true), c.nocase) << c.a << " | " << c.b;
    EXPECT_EQ(compare(c.a, c.b, false), c.bytes) << c.a << " | " << c.b;
  }
}

// The orders step over equal runs several bytes at a time: the first
// difference must be found at every position of a long key, behind runs
// that are equal byte for byte or only without letter case, and a pair
// differing in letter case alone must not end the comparison.
TEST(CompareTest, TheFirstDifferenceCountsAtEveryPositionOfALongKey) {
  auto reference = [](const std::string& a, const std::string& b, bool fold) {
    if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      int c =
          expected_order(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i]), fold);
      if (c != 0) return c;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  };
  const unsigned char pairs[][2] = {{'a', 'A'}, {'q', 'r'}, {'Q', 'r'}, {'z', '['}, {'_', 'a'},
                                    {'`', 'A'}, {0, 0xFF},  {'{', 'Z'}, {'m', 'm'}};
  for (bool fold : {true, false}) {
    for (size_t length = 1; length <= 40; ++length) {
      for (size_t at = 0; at < length; ++at) {
        for (const auto& pair : pairs) {
          for (bool same_case_prefix : {true, false}) {
            std::string a(length, 'k'), b(length, 'k');
            for (size_t i = 0; i < at; ++i)
              if (!same_case_prefix && i % 3 == 1) b[i] = 'K';
            a[at] = static_cast<char>(pair[0]);
            b[at] = static_cast<char>(pair[1]);
            // A later difference decides when the pair is equal.
            if (at + 1 < length) b[length - 1] = 'A';
            std::string longer = b + "x";
            for (const std::string* other : {&b, &longer}) {
              ASSERT_EQ(compare(a, *other, fold), reference(a, *other, fold))
                  << "fold " << fold << " length " << length << " at " << at;
              ASSERT_EQ(compare(*other, a, fold), reference(*other, a, fold))
                  << "fold " << fold << " length " << length << " at " << at;
            }
          }
        }
      }
    }
  }
}

}  // namespace
