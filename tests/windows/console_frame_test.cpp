// What the console host sends to the console: the runs of cells that changed, the
// glyph and attribute of each cell, where the screen sits in the window, and the
// cursor for the BIOS cursor lines.

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <vector>

#include "platform/winconsole/console_frame.h"
#include "tests/support/named_case.h"

namespace platform::winconsole {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// CellRun; elsewhere a failed comparison would show the run's raw bytes. Both columns belong to
// the run.
void PrintTo(const CellRun& run, std::ostream* out)
{
    *out << "row " << run.Row << " " << run.First << "-" << run.Last;
}

}  // namespace platform::winconsole

namespace {

using namespace platform::winconsole;
using platform::ScreenCells, platform::ScreenColumns, platform::ScreenRows;
using testing_support::PrintTo;

// A screenful in the layout of video memory, row after row, with the attribute in the high byte of
// each cell and the character in the low one. It starts as blanks (0x20) in attribute 0x07. Rows
// and columns count from 0, so row 3, column 10 is cell 3 * ScreenColumns + 10.
struct Page {
    std::vector<uint16_t> Cells = std::vector<uint16_t>(ScreenCells, 0x0720);
    void Set(int row, int column, uint16_t cell) { Cells[static_cast<size_t>(row * ScreenColumns + column)] = cell; }
};

TEST(ChangedRuns, AFrameNotShownYetGoesOutWholeRowByRow)
{
    // A new frame holds no page yet, so even blank cells count as changed and each row is one run
    // from column 0 to 79.
    ConsoleFrame shown;
    Page page;
    std::vector<CellRun> runs = ChangedRuns(shown, page.Cells.data());
    ASSERT_EQ(runs.size(), static_cast<size_t>(ScreenRows));
    for (int row = 0; row < ScreenRows; ++row) EXPECT_EQ(runs[static_cast<size_t>(row)], (CellRun{row, 0, 79}));
    // The first call has stored the page in the frame, which leaves the second nothing to send.
    EXPECT_TRUE(ChangedRuns(shown, page.Cells.data()).empty()) << "the same page again";
}

TEST(ChangedRuns, OnlyTheCellsThatChangedGoOut)
{
    ConsoleFrame shown;
    Page page;
    // Called only to make the frame hold the blank page; without it the next call would send every
    // row whole.
    ChangedRuns(shown, page.Cells.data());
    // Three changed neighbours join into the one run 10-12. Column 20 of the same row gets its
    // own, since the unchanged cells 13-19 lie between.
    page.Set(3, 10, 0x1F41);
    page.Set(3, 11, 0x1F42);
    page.Set(3, 12, 0x1F43);
    page.Set(3, 20, 0x0741);   // the character changes
    page.Set(24, 79, 0x7020);  // the attribute changes
    EXPECT_EQ(ChangedRuns(shown, page.Cells.data()), (std::vector<CellRun>{{3, 10, 12}, {3, 20, 20}, {24, 79, 79}}));
    EXPECT_TRUE(ChangedRuns(shown, page.Cells.data()).empty());
    // With Valid cleared the stored cells no longer count, so an unchanged page goes out whole
    // again.
    shown.Valid = false;
    EXPECT_EQ(ChangedRuns(shown, page.Cells.data()).size(), static_cast<size_t>(ScreenRows)) << "after a repaint";
}

struct CellCase {
    const char* Name;
    uint16_t Cell;
    WCHAR Glyph;
    WORD Attributes;
};

class CellInfoTest : public ::testing::TestWithParam<CellCase> {};

// The console's attribute bits are the PC's: the byte goes out as it is.
TEST_P(CellInfoTest, IsTheGlyphOfTheByteInTheAttributeOfVideoMemory)
{
    CHAR_INFO info = CellInfo(GetParam().Cell);
    EXPECT_EQ(info.Char.UnicodeChar, GetParam().Glyph);
    EXPECT_EQ(info.Attributes, GetParam().Attributes);
}

// The low byte is looked up as a code page 437 character: 0xDB gives U+2588, and 0x01 the smiley
// U+263A rather than a control character. Attribute 0xF4 keeps its top bit.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellInfoTest,
    ::testing::Values(CellCase{"NulIsABlank", 0x0000, L' ', 0x00}, CellCase{"Smiley", 0x4F01, 0x263A, 0x4F},
                      CellCase{"Letter", 0x1E41, L'A', 0x1E}, CellCase{"FullBlock", 0x17DB, 0x2588, 0x17},
                      CellCase{"DoubleLine", 0x70CD, 0x2550, 0x70}, CellCase{"BrightBackground", 0xF42A, L'*', 0xF4},
                      CellCase{"NoBreakSpace", 0x07FF, 0x00A0, 0x07}),
    testing_support::CaseName());

// Left and Top are compared only where Fits is true; the zeros of the other cases are fillers.
struct LayoutCase {
    const char* Name;
    int WindowLeft, WindowTop, Columns, Rows;
    bool Fits;
    int Left, Top;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, CentresTheScreenInTheWindow)
{
    const LayoutCase& c = GetParam();
    Layout layout = LayoutFor(c.WindowLeft, c.WindowTop, c.Columns, c.Rows);
    EXPECT_EQ(layout.Fits, c.Fits);
    if (c.Fits) {
        EXPECT_EQ(layout.Place.Left, c.Left);
        EXPECT_EQ(layout.Place.Top, c.Top);
    }
}

// Half the spare room, rounded down, is added to the window's own origin: 121 columns leave 41 and
// so Left 20, 30 rows leave 5 and so Top 2. A window scrolled to row 100 with no room to spare
// keeps Top 100.
INSTANTIATE_TEST_SUITE_P(Windows, LayoutTest,
                         ::testing::Values(LayoutCase{"Exactly80x25", 0, 0, 80, 25, true, 0, 0},
                                           LayoutCase{"Larger", 0, 0, 120, 30, true, 20, 2},
                                           LayoutCase{"OddSizes", 0, 0, 121, 31, true, 20, 3},
                                           LayoutCase{"ScrolledWindow", 0, 100, 80, 25, true, 0, 100},
                                           LayoutCase{"TooNarrow", 0, 0, 79, 40, false, 0, 0},
                                           LayoutCase{"TooLow", 0, 0, 100, 24, false, 0, 0}),
                         testing_support::CaseName());

// Size is the percentage of the cell that the cursor fills, compared only for visible cursors.
struct CursorCase {
    const char* Name;
    uint8_t Start, End;
    bool Visible;
    DWORD Size;
};

class CursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorTest, FollowsTheBiosCursorLines)
{
    const CursorCase& c = GetParam();
    CONSOLE_CURSOR_INFO info = CursorInfoFor(c.Start, c.End);
    EXPECT_EQ(info.bVisible != FALSE, c.Visible);
    // The console takes sizes from 1 to 100 only, hidden or not.
    EXPECT_GE(info.dwSize, 1u);
    EXPECT_LE(info.dwSize, 100u);
    if (c.Visible) {
        EXPECT_EQ(info.dwSize, c.Size);
    }
}

// Sizes follow from a cell of eight lines: 6 to 7 is two lines, 25 percent; one line is 12.5, cut
// to 12; 0 to 13 would pass 100 and is held there. Bit 5 (0x20) of the start line hides the
// cursor, and 0xFF has it set too.
INSTANTIATE_TEST_SUITE_P(Shapes, CursorTest,
                         ::testing::Values(CursorCase{"Underline", 6, 7, true, 25},
                                           CursorCase{"Block", 0, 7, true, 100},
                                           CursorCase{"HalfBlock", 4, 7, true, 50},
                                           CursorCase{"OneLine", 7, 7, true, 12},
                                           CursorCase{"TallerThanTheCell", 0, 13, true, 100},
                                           CursorCase{"HiddenByBit5", 0x26, 0x07, false, 0},
                                           CursorCase{"HiddenAsTheShellHidesIt", 0xFF, 0xFF, false, 0},
                                           CursorCase{"StartBelowEnd", 7, 6, false, 0}),
                         testing_support::CaseName());

}  // namespace
