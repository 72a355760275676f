#pragma once
// Whole rows of the emulated screen, kept to compare later, and a check that shows
// where two screens differ as rows of text instead of bytes.
//
//     testing_support::ScreenRows before = testing_support::RowsShown();
//     ...
//     EXPECT_TRUE(testing_support::SameScreen(before, testing_support::RowsShown()));

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

struct ScreenRows {
    int FirstRow = 1;
    std::vector<std::string> Text;   // each row's 80 characters
    std::vector<std::string> Attrs;  // each row's 80 attribute bytes
    bool operator==(const ScreenRows&) const = default;
};

// What the shown screen page holds on these rows now.
ScreenRows RowsShown(int firstRow = 1, int lastRow = 25);

// Succeeds when both hold the same cells. Otherwise the message shows each row that
// differs: its text both ways, a mark under every column that differs, and those
// columns' characters and attributes.
::testing::AssertionResult SameScreen(const ScreenRows& expected, const ScreenRows& actual);

}  // namespace testing_support
