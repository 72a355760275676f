// The shortest cursor motion the terminal's strings offer, and the margins that
// relative moves up and down must not cross.

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/cursor_moves.h"
#include "tests/support/named_case.h"
#include "tests/terminal/xterm_strings.h"

namespace {

using namespace platform::terminal;
using testing_support::PrintTo;

std::string Bytes(const Motion& m)
{
    std::string out;
    Append(out, m);
    return out;
}

struct MoveCase {
    const char* Name;
    Margins Scroll;
    Place From, To;
    std::string Expected;
};

class CursorMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CursorMoves, AreTheShortestThatStayClearOfTheMargins)
{
    const MoveCase& c = GetParam();
    // A motion points into the strings it is made of.
    TerminalStrings t = testing_support::XtermStrings();
    Motion m = BestMotion(t, c.Scroll, c.From, c.To);
    EXPECT_EQ(Bytes(m), c.Expected);
    EXPECT_EQ(m.Cost, static_cast<int>(c.Expected.size()));
}

constexpr Margins Whole{0, 24}, Band{3, 21};

INSTANTIATE_TEST_SUITE_P(
    Xterm, CursorMoves,
    ::testing::Values(MoveCase{"NowhereToGo", Whole, {5, 30}, {5, 30}, ""},
                      MoveCase{"HomeIsShorterThanTheMove", Whole, {-1, -1}, {0, 0}, "\x1b[H"},
                      MoveCase{"AbsoluteFromNowhere", Whole, {-1, -1}, {20, 60}, "\x1b[21;61H"},
                      MoveCase{"TwoLineFeeds", Whole, {5, 30}, {7, 30}, "\n\n"},
                      MoveCase{"DownToTheBottomMargin", Band, {10, 30}, {21, 30}, "\x1b[11B"},
                      // A line feed on the bottom margin would scroll the band.
                      MoveCase{"NotDownPastTheBottomMargin", Band, {21, 30}, {22, 30}, "\x1b[23d"},
                      MoveCase{"NotUpPastTheTopMargin", Band, {3, 30}, {2, 30}, "\x1b[3d"},
                      MoveCase{"UpFromBelowTheBand", Band, {23, 30}, {22, 30}, "\x1b[A"},
                      MoveCase{"DownIntoTheBandFromAbove", Band, {0, 0}, {21, 0}, "\x1b[21B"},
                      // Margins that are unknown allow no relative move up or down.
                      MoveCase{"UnknownMarginsTakeTheRowAddress", Margins{}, {5, 30}, {6, 30}, "\x1b[7d"},
                      MoveCase{"ColumnAfterTheLastColumn", Whole, {5, -1}, {5, 40}, "\x1b[41G"},
                      MoveCase{"CarriageReturnAndLineFeed", Whole, {5, -1}, {6, 0}, "\r\n"},
                      MoveCase{"BackspacesNearBy", Whole, {5, 30}, {5, 28}, "\b\b"}),
    testing_support::CaseName());

// Where a string is missing the next cheapest way the terminal has is taken.
TEST(CursorMoves, WithoutAStringTakeTheNextWay)
{
    TerminalStrings t = testing_support::XtermStrings();
    t.ToRow = {};
    t.ToColumn = {};
    EXPECT_EQ(Bytes(BestMotion(t, Whole, {5, -1}, {5, 40})), "\r\x1b[40C");
    t.Right = {};
    EXPECT_EQ(Bytes(BestMotion(t, Whole, {5, -1}, {5, 40})), "\x1b[6;41H");
    t.Home.clear();
    EXPECT_EQ(Bytes(BestMotion(t, Whole, {-1, -1}, {0, 0})), "\x1b[1;1H");
}

TEST(CursorMoves, CostIsTheLengthOfTheBytes)
{
    TerminalStrings t = testing_support::XtermStrings();
    for (int fromRow : {-1, 0, 3, 12, 21, 24})
        for (int fromColumn : {-1, 0, 9, 40, 79})
            for (int row : {0, 2, 3, 13, 21, 22, 24})
                for (int column : {0, 1, 8, 9, 10, 78, 79}) {
                    Motion m = BestMotion(t, Band, {fromRow, fromColumn}, {row, column});
                    EXPECT_EQ(m.Cost, static_cast<int>(Bytes(m).size()));
                }
}

}  // namespace
