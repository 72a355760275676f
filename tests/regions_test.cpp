/*
 * Checks that a screen rectangle can be saved into a RegionBuffer and put back, clipped where it
 * leaves the 25 x 80 screen. The fixture boots the headless host, sets up the screen and fills it
 * with a pattern that can be recomputed from row and column. Tests then save, overwrite or
 * restore, and compare cells with the pattern or with a buffer of numbered cells. The last two
 * tests boot for themselves and judge by the platform counters, which they reset or sample after
 * start-up.
 */
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "screen/display.h"
#include "screen/regions.h"
#include "screen/screen_write.h"
#include "tests/support/named_case.h"

namespace {

using namespace platform::headless;
using namespace screen;
using testing_support::PrintTo;

// Holds both bytes of a cell, so one comparison catches a wrong character as well as a wrong
// attribute.
struct Cell {
    uint8_t Char, Attr;
    bool operator==(const Cell&) const = default;
};

Cell At(int row, int col) { return {CharAt(row, col), AttrAt(row, col)}; }

// The character moves on by 3 per row and by 1 per column within a to z, so a copy that slips by
// one row or column shows. The attribute stays between 0x10 and 0x6F, which keeps it apart from
// the 0x07 used for overwriting. Cell (10, 22) gives (30 + 22) % 26 = 0, an 'a', with attribute
// 0x30.
Cell PatternAt(int row, int col)
{
    return {static_cast<uint8_t>('a' + (row * 3 + col) % 26), static_cast<uint8_t>(0x10 + (row + col) % 0x60)};
}

void FillPattern()
{
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) SetCell(row, col, PatternAt(row, col).Char, PatternAt(row, col).Attr);
}

// Saved cell (r, c), 1-based, tells its own place: 'A' + row - 1 and the column.
Cell SavedCell(int r, int c) { return {static_cast<uint8_t>('A' + r - 1), static_cast<uint8_t>(c)}; }

// Lays the cells out row by row, two bytes each, character first. With a width of 5, saved cell
// (2, 3) starts at byte 2 * (1 * 5 + 2) = 14. A height or width of zero skips the loops and leaves
// the zeroed cells.
RegionBuffer NumberedBuffer(int height, int width)
{
    RegionBuffer buf{};
    buf.Width = static_cast<uint8_t>(width);
    buf.Height = static_cast<uint8_t>(height);
    for (int r = 1; r <= height; ++r)
        for (int c = 1; c <= width; ++c) {
            buf.Cells[2 * ((r - 1) * width + c - 1)] = SavedCell(r, c).Char;
            buf.Cells[2 * ((r - 1) * width + c - 1) + 1] = SavedCell(r, c).Attr;
        }
    return buf;
}

class Regions : public ::testing::Test {
protected:
    void SetUp() override
    {
        Boot();
        InitScreen();
        FillPattern();
    }
};

TEST_F(Regions, SavedCellsComeBackExactlyAndNothingElseIsWritten)
{
    RegionBuffer buf{};
    SaveRegion(10, 22, 7, 38, buf);
    EXPECT_EQ(buf.Width, 38);
    EXPECT_EQ(buf.Height, 7);
    EXPECT_EQ(buf.Cells[0], PatternAt(10, 22).Char);
    EXPECT_EQ(buf.Cells[1], PatternAt(10, 22).Attr);
    // This is the second cell of the second saved row, so it fails if rows are not packed at the
    // saved width.
    EXPECT_EQ(buf.Cells[2 * (38 + 1)], PatternAt(11, 23).Char);

    // The pattern has neither '#' nor 0x07, so a cell that the restore missed differs from one it
    // wrote.
    FillBox(1, 1, 25, 80, 0x07, '#');
    RestoreRegion(10, 22, buf);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            // Seven rows from 10 end at 16, and 38 columns from 22 end at 59.
            bool inside = row >= 10 && row <= 16 && col >= 22 && col <= 59;
            Cell expected = inside ? PatternAt(row, col) : Cell{'#', 0x07};
            ASSERT_EQ(At(row, col), expected) << row << "," << col;
        }
}

TEST_F(Regions, TheWholeScreenFitsOneBuffer)
{
    RegionBuffer buf{};
    SaveRegion(1, 1, 25, 80, buf);
    FillBox(1, 1, 25, 80, 0x07, ' ');
    RestoreRegion(1, 1, buf);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(At(row, col), PatternAt(row, col)) << row << "," << col;
}

struct RestoreCase {
    const char* Name;
    int Height, Width;
    // Where the buffer's top-left goes, 1-based. It may be zero, negative or past the edge, but
    // must fit int8_t because the test casts it.
    int Row, Col;
    // Screen rectangle written (Top 0: nothing) and the saved cell that lands on its top-left.
    int Top, Bottom, Left, Right;
    // At row -1 and column -2, two rows and three columns are cut off, so saved cell (3, 4) is the
    // first one shown.
    int FirstSavedRow, FirstSavedCol;
};

class ClippedRestore : public Regions, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(ClippedRestore, WritesOnlyTheCellsThatFallOnTheScreen)
{
    const RestoreCase& c = GetParam();
    RegionBuffer buf = NumberedBuffer(c.Height, c.Width);
    RestoreRegion(static_cast<int8_t>(c.Row), static_cast<int8_t>(c.Col), buf);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            bool written = c.Top != 0 && row >= c.Top && row <= c.Bottom && col >= c.Left && col <= c.Right;
            // Capital letters mark restored cells and small letters the untouched pattern, so the
            // two cannot be confused.
            Cell expected = written ? SavedCell(c.FirstSavedRow + row - c.Top, c.FirstSavedCol + col - c.Left)
                                    : PatternAt(row, col);
            ASSERT_EQ(At(row, col), expected) << row << "," << col;
        }
}

INSTANTIATE_TEST_SUITE_P(Places, ClippedRestore,
                         ::testing::Values(RestoreCase{"SamePlaceInside", 3, 5, 10, 20, 10, 12, 20, 24, 1, 1},
                                           RestoreCase{"ThreeRowsAtRowZero", 3, 5, 0, 10, 1, 2, 10, 14, 2, 1},
                                           RestoreCase{"TenColumnsAtColumnMinusFive", 2, 10, 5, -5, 5, 6, 1, 4, 1, 7},
                                           RestoreCase{"FiveColumnsAtColumn78", 2, 5, 5, 78, 5, 6, 78, 80, 1, 1},
                                           RestoreCase{"FourRowsAtRow24", 4, 3, 24, 10, 24, 25, 10, 12, 1, 1},
                                           RestoreCase{"EightyColumnsAtColumn60", 2, 80, 3, 60, 3, 4, 60, 80, 1, 1},
                                           RestoreCase{"TopLeftCornerCut", 4, 6, -1, -2, 1, 2, 1, 3, 3, 4},
                                           RestoreCase{"AtColumn81", 2, 5, 5, 81, 0, 0, 0, 0, 0, 0},
                                           RestoreCase{"AtRow26", 2, 5, 26, 5, 0, 0, 0, 0, 0, 0},
                                           RestoreCase{"LastColumnAtZero", 2, 5, 5, -4, 0, 0, 0, 0, 0, 0},
                                           RestoreCase{"LastRowAtZero", 3, 5, -2, 5, 0, 0, 0, 0, 0, 0},
                                           RestoreCase{"FarLeftAndAbove", 3, 5, -128, -128, 0, 0, 0, 0, 0, 0},
                                           RestoreCase{"ZeroWidth", 3, 0, 5, 5, 0, 0, 0, 0, 0, 0},
                                           RestoreCase{"ZeroHeight", 0, 5, 5, 5, 0, 0, 0, 0, 0, 0},
                                           RestoreCase{"NeverSaved", 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}),
                         testing_support::CaseName());

TEST_F(Regions, ASaveKeepsToTheScreenAndTheBuffer)
{
    const struct {
        // The first four are the request; the last two are the size the buffer must report, 0 by 0
        // when the start is off the screen.
        uint8_t Row, Col, Height, Width, SavedHeight, SavedWidth;
    } cases[] = {
        {1, 70, 2, 20, 2, 11},     // past the right edge
        {20, 1, 255, 255, 6, 80},  // past the bottom and wider than any screen
        {0, 5, 3, 3, 0, 0},        // starts above the screen
        {5, 0, 3, 3, 0, 0},        // starts left of the screen
        {26, 5, 3, 3, 0, 0},      {5, 81, 3, 3, 0, 0},
    };
    for (const auto& c : cases) {
        RegionBuffer buf{};
        SaveRegion(c.Row, c.Col, c.Height, c.Width, buf);
        EXPECT_EQ(buf.Height, c.SavedHeight) << int(c.Row) << "," << int(c.Col);
        EXPECT_EQ(buf.Width, c.SavedWidth) << int(c.Row) << "," << int(c.Col);
        // An empty save has no first cell to compare.
        if (buf.Width > 0) {
            EXPECT_EQ(buf.Cells[0], PatternAt(c.Row, c.Col).Char);
        }
    }
}

TEST(RegionsOnACga, EveryCellWaitsForOneRetrace)
{
    Boot(SetupFor(platform::Adapter::Cga));
    InitScreen();
    ASSERT_TRUE(ScreenState.SnowCheck);
    // Cleared after InitScreen so that waits during start-up do not count.
    platform::Counters.RetraceWaits = 0;
    RegionBuffer buf{};
    SaveRegion(3, 4, 3, 5, buf);
    // 3 rows of 5 cells make 15 waits, one for each cell read.
    EXPECT_EQ(platform::Counters.RetraceWaits, 15u);
    RestoreRegion(-1, 78, buf);  // one row and three columns on the screen
    // Clipped cells cost no wait: 15 + 1 * 3 = 18.
    EXPECT_EQ(platform::Counters.RetraceWaits, 18u);
    EXPECT_TRUE(platform::InterruptsEnabled());
}

TEST(RegionsOnAVga, ReadNoPort)
{
    Boot();
    InitScreen();
    uint32_t readsBefore = platform::Counters.PortReads;
    RegionBuffer buf{};
    SaveRegion(3, 4, 3, 5, buf);
    RestoreRegion(3, 4, buf);
    EXPECT_EQ(platform::Counters.PortReads, readsBefore);
}

}  // namespace
