// SPDX-License-Identifier: MIT
#pragma once

// Rows of a parameter table name what they prove (their `name`): a failure on one prints that
// name instead of the row's bytes. gtest looks for PrintTo beside the row's type, so a test file
// brings it there with `using TestSupport::PrintTo;` next to its rows.

#include <ostream>

namespace TestSupport {

template <typename Row>
requires requires(const Row &row, std::ostream &os)
{
    os << row.name;
}
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

} // namespace TestSupport
