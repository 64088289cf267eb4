// Column checks of report lines: characters counted from 1, as the column
// tables of the reports count them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace falbrix::testing {

struct ColumnCheck {
    int line;  // 1 or 2 of an entry
    std::size_t from, to;
    std::string text;
};

// Characters `from` to `to` of an ASCII line.
inline std::string Columns(const std::string& line, std::size_t from, std::size_t to) {
    return from - 1 < line.size() ? line.substr(from - 1, to - from + 1) : "";
}

inline void ExpectColumns(const std::string& line1, const std::string& line2,
                          const std::vector<ColumnCheck>& checks) {
    for (const ColumnCheck& c : checks) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " columns " + std::to_string(c.from));
        EXPECT_EQ(Columns(c.line == 1 ? line1 : line2, c.from, c.to), c.text);
    }
}

}  // namespace falbrix::testing
