/*
 * Checks the notice for a terminal smaller than the shell's 80 x 25 screen: when it is needed, how
 * its text is wrapped and placed, and which key leaves it. The layout tests call SizeNotice with a
 * window size and compare the returned rows, whose Row and Column count from zero. The key test
 * starts the shell first and then passes key codes to SizeNoticeKey.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/size_notice.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"

namespace {

using testing_support::PrintTo;

struct SizeCase {
    const char* Name;
    int Columns, Rows;
    bool TooSmall;
};

class ScreenFits : public ::testing::TestWithParam<SizeCase> {};

// Both dimensions must reach the minimum; one column or one row short is enough to be too small.
TEST_P(ScreenFits, OnlyFromEightyByTwentyFive)
{
    EXPECT_EQ(platform::TooSmallForScreen(GetParam().Columns, GetParam().Rows), GetParam().TooSmall);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFits,
                         ::testing::Values(SizeCase{"Exact", 80, 25, false}, SizeCase{"Larger", 200, 60, false},
                                           SizeCase{"OneColumnShort", 79, 25, true},
                                           SizeCase{"OneRowShort", 80, 24, true}, SizeCase{"Tiny", 1, 1, true}),
                         testing_support::CaseName());

// Puts a blank between rows, undoing the wrapping, so a word lost or repeated at a break shows in
// the comparison.
std::string Joined(const std::vector<platform::NoticeRow>& notice)
{
    std::string text;
    for (const platform::NoticeRow& row : notice) text += (text.empty() ? "" : " ") + row.Text;
    return text;
}

struct LayoutCase {
    const char* Name;
    int Columns, Rows;
    std::vector<platform::NoticeRow> Notice;
};

class SizeNoticeLayout : public ::testing::TestWithParam<LayoutCase> {};

// Each row centred, the block centred in the window.
TEST_P(SizeNoticeLayout, NamesTheSizeAndTheWayOutCentred)
{
    const LayoutCase& c = GetParam();
    std::vector<platform::NoticeRow> notice = platform::SizeNotice(c.Columns, c.Rows);
    // Stops the test on a wrong row count, since the loop below indexes both lists together.
    ASSERT_EQ(notice.size(), c.Notice.size()) << Joined(notice);
    for (size_t i = 0; i < notice.size(); ++i) {
        EXPECT_EQ(notice[i].Text, c.Notice[i].Text) << "row " << i;
        EXPECT_EQ(notice[i].Row, c.Notice[i].Row) << notice[i].Text;
        EXPECT_EQ(notice[i].Column, c.Notice[i].Column) << notice[i].Text;
    }
}

const std::string Heading = "vrshell needs a terminal of at least 80 x 25";

// Halves are rounded down in both directions. In the 60 x 20 window two rows start at (20 - 2) / 2
// = 9, and the 55-character line starts at (60 - 55) / 2 = 2. At width 43 the heading no longer
// fits, so "25" wraps to a row of its own at (43 - 2) / 2 = 20, and four rows start at 8.
INSTANTIATE_TEST_SUITE_P(
    Windows, SizeNoticeLayout,
    ::testing::Values(
        LayoutCase{"Wide",
                   60,
                   20,
                   {{9, (60 - 44) / 2, Heading},
                    {10, (60 - 55) / 2, "This one is 60 x 20. Enlarge it, or press Esc to leave."}}},
        // The heading's 44 characters fill the row to its last column.
        LayoutCase{"HeadingAsWideAsTheWindow",
                   44,
                   20,
                   {{8, 0, Heading}, {9, 1, "This one is 44 x 20. Enlarge it, or press"}, {10, 15, "Esc to leave."}}},
        LayoutCase{"HeadingOneColumnWider",
                   43,
                   20,
                   {{8, 1, "vrshell needs a terminal of at least 80 x"},
                    {9, 20, "25"},
                    {10, 1, "This one is 43 x 20. Enlarge it, or press"},
                    {11, 15, "Esc to leave."}}}),
    testing_support::CaseName());

TEST(SizeNotice, NarrowWindowBreaksTheLinesAtBlanks)
{
    std::vector<platform::NoticeRow> notice = platform::SizeNotice(20, 24);
    EXPECT_EQ(Joined(notice),
              "vrshell needs a terminal of at least 80 x 25 This one is 20 x 24. Enlarge it, or press "
              "Esc to leave.");
    for (const platform::NoticeRow& row : notice) {
        // Columns count from zero, so a sum of 20 means the text ends in the last column.
        EXPECT_LE(row.Column + static_cast<int>(row.Text.size()), 20) << row.Text;
        EXPECT_GE(row.Column, 0) << row.Text;
        EXPECT_NE(row.Text.front(), ' ');
        EXPECT_NE(row.Text.back(), ' ');
    }
    for (size_t i = 1; i < notice.size(); ++i) EXPECT_EQ(notice[i].Row, notice[i - 1].Row + 1);
}

TEST(SizeNotice, RowsThatDoNotFitAreLeftOut)
{
    // Wrapping at 10 columns gives more than two rows. The first ones are kept from row 0, rather
    // than centring the full block and cutting its top.
    std::vector<platform::NoticeRow> notice = platform::SizeNotice(10, 2);
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_EQ(notice[0].Row, 0);
    EXPECT_EQ(notice[1].Row, 1);
    EXPECT_EQ(notice[0].Text, "vrshell");
    EXPECT_EQ(notice[1].Text, "needs a");
    // A word wider than the window is cut to it.
    EXPECT_EQ(platform::SizeNotice(4, 1).at(0).Text, "vrsh");
    // A window without any cells must give an empty list.
    EXPECT_TRUE(platform::SizeNotice(0, 0).empty());
}

TEST(SizeNotice, EscLeavesWithCodeZeroOtherKeysAreDropped)
{
    testing_support::StartShell();
    // The last two codes each carry one half of Esc's 0x011B, the scan code or the character, so a
    // match on one byte alone would leave too early.
    for (uint16_t key : std::initializer_list<uint16_t>{0x1C0D, 0x3920, 0x4800, 0x0100, 0x001B})
        platform::SizeNoticeKey(key);
    EXPECT_EQ(testing_support::ExitCodeOf([] { platform::SizeNoticeKey(0x011B); }), 0);
}

}  // namespace
