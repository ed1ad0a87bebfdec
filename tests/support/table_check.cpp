/*
 * Reads a table once through each of its indexes and compares structure and records with what the
 * test expects. The expected indexes are sorted by name, because the lists read back are compared
 * in that order.
 */
#include "tests/support/table_check.h"

#include <gtest/gtest.h>

#include <algorithm>

void expect_table_contents(const std::string& name, const std::vector<std::string>& fields,
                           std::vector<IndexSpec> indexes,
                           const std::vector<std::vector<std::string>>& records) {
  SCOPED_TRACE(name);
  indexes.push_back({"Physical Index", fields});
  std::sort(indexes.begin(), indexes.end(),
            [](const IndexSpec& a, const IndexSpec& b) { return a.name < b.name; });
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> keys;
  for (const IndexSpec& index : indexes) {
    names.push_back(index.name);
    keys.push_back(index.key_fields);
  }
  for (const std::string& index : names) {
    TableContents t = read_table(name, index);
    // The assertion leaves the function, so an incomplete read skips the remaining indexes.
    ASSERT_TRUE(t.complete) << index << ": " << t.failure;
    EXPECT_EQ(t.fields, fields);
    EXPECT_EQ(t.indexes, names);
    EXPECT_EQ(t.key_fields, keys);
    EXPECT_EQ(t.records, records) << index;
  }
}
