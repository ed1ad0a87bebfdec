// A gtest check of a whole table against what a test expects of it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/data_dir.h"

// Expects the table `name` (a path or a name in the current directory) to
// hold exactly `fields`, the indexes `indexes` with their key fields plus
// the built-in "Physical Index" over every field, and through each of those
// indexes exactly `records`, in that order. Reports through gtest failures.
void expect_table_contents(const std::string& name, const std::vector<std::string>& fields,
                           std::vector<IndexSpec> indexes,
                           const std::vector<std::vector<std::string>>& records);
