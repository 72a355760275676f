/*
 * Checks the character and colour attribute that drawing a desktop, page or panel leaves in each
 * cell of the 25 by 80 text screen. The fixture starts drawing and fills the screen with a known
 * pattern before each test, so a cell outside the drawn shape must still hold its pattern value.
 * The panel cases build the whole expected screen from one table entry: the face first, then its
 * shade, then the untouched pattern.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"
#include "windows/panels.h"

namespace {

using namespace platform::headless;
using testing_support::PrintTo;

constexpr uint8_t Space = 0x20, LowerHalf = 0xDC, UpperHalf = 0xDF, LeftHalf = 0xDD, RightHalf = 0xDE;

// A screen where every cell differs from its neighbours, so that a cell left alone
// can be told from one drawn over.
uint8_t OldChar(int row, int col) { return static_cast<uint8_t>('0' + (row * 7 + col) % 75); }
// Attributes stay within 0x1E to 0x20 and characters within '0' to 'z', so no pattern cell can
// pass for a drawn one. Row 1, column 1 holds '8' (7 + 1) with 0x20 (2 % 3 = 2).
uint8_t OldAttr(int row, int col) { return static_cast<uint8_t>(0x1E + (row + col) % 3); }

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartDrawing();
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) SetCell(row, col, OldChar(row, col), OldAttr(row, col));
    }

    // A failed ASSERT returns from this helper only, so a wrong row reports its first bad cell and
    // the calling test goes on.
    static void ExpectRow(int row, uint8_t ch, uint8_t attr)
    {
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(CharAt(row, col), ch) << "row " << row << " col " << col;
            ASSERT_EQ(AttrAt(row, col), attr) << "row " << row << " col " << col;
        }
    }

    static void ExpectOldRow(int row)
    {
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(CharAt(row, col), OldChar(row, col)) << "row " << row << " col " << col;
            ASSERT_EQ(AttrAt(row, col), OldAttr(row, col)) << "row " << row << " col " << col;
        }
    }
};

struct RowLook {
    int First, Last;
    uint8_t Char, Attr;
};

TEST_F(Panels, DesktopIsABlueFieldWithNarrowingStripesAndABlackBottomRow)
{
    windows::DrawDesktop();
    // The spans join up from row 1 to row 25, so each row is checked exactly once.
    const RowLook rows[] = {{1, 10, Space, 0x17},      {11, 11, LowerHalf, 0x09}, {12, 15, Space, 0x17},
                            {16, 16, LowerHalf, 0x09}, {17, 19, Space, 0x17},     {20, 20, LowerHalf, 0x09},
                            {21, 21, Space, 0x17},     {22, 22, LowerHalf, 0x09}, {23, 24, Space, 0x17},
                            {25, 25, Space, 0x07}};
    for (const RowLook& look : rows)
        for (int row = look.First; row <= look.Last; ++row) ExpectRow(row, look.Char, look.Attr);
}

TEST_F(Panels, PageCoversRowsTwoToTwentyThreeOnly)
{
    windows::DrawPage();
    ExpectOldRow(1);
    ExpectRow(2, LowerHalf, 0x10);
    ExpectRow(3, UpperHalf, 0x7F);
    for (int row = 4; row <= 22; ++row) ExpectRow(row, Space, 0x70);
    ExpectRow(23, LowerHalf, 0x78);
    ExpectOldRow(24);
    ExpectOldRow(25);
}

// Where the shade shows: a strip of columns on the right and one row below.
struct PanelCase {
    const char* Name;
    int Row, Col, Height, Width, Depth;
    // Bounds are inclusive. The shade is the panel's outline moved down one row and right by Depth
    // columns, less what the panel hides. MenuSized ends at row 18, column 74, so depth 2 shades
    // columns 75 and 76 beside it and columns 7 + 2 = 9 to 76 below it. A zero row matches
    // nothing, since rows count from 1.
    int StripTop, StripBottom, StripLeft, StripRight;  // right strip; StripTop 0: none
    int ShadeRow, ShadeLeft, ShadeRight;               // bottom row; ShadeRow 0: none
};

class PanelShapes : public Panels, public ::testing::WithParamInterface<PanelCase> {
protected:
    static bool Inside(int row, int col, int top, int bottom, int left, int right)
    {
        return row >= top && row <= bottom && col >= left && col <= right;
    }

    // The panel's own cells: edge columns full height, edge rows between them.
    static void PanelLook(const PanelCase& c, int row, int col, uint8_t& ch, uint8_t& attr)
    {
        const int right = c.Col + c.Width - 1, bottom = c.Row + c.Height - 1;
        // Columns are tested before rows, so the corners look like the side edges, and a panel two
        // columns wide has no other cells.
        if (col == c.Col) {
            ch = RightHalf, attr = 0x0F;
        } else if (col == right) {
            ch = LeftHalf, attr = 0x08;
        } else if (row == c.Row) {
            ch = UpperHalf, attr = 0x7F;
        } else if (row == bottom) {
            ch = LowerHalf, attr = 0x78;
        } else {
            ch = Space, attr = 0x70;
        }
    }
};

TEST_P(PanelShapes, RaisedFaceWithTheOldCharactersDarkenedInTheShade)
{
    const PanelCase& c = GetParam();
    windows::DrawPanel(static_cast<int16_t>(c.Row), static_cast<int16_t>(c.Col), static_cast<int16_t>(c.Height),
                       static_cast<int16_t>(c.Width), static_cast<int16_t>(c.Depth));
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            // Starts from the old cell because the shade changes only the attribute and the old
            // character must show through; the face replaces both.
            uint8_t ch = OldChar(row, col), attr = OldAttr(row, col);
            if (Inside(row, col, c.Row, c.Row + c.Height - 1, c.Col, c.Col + c.Width - 1))
                PanelLook(c, row, col, ch, attr);
            else if (Inside(row, col, c.StripTop, c.StripBottom, c.StripLeft, c.StripRight) ||
                     Inside(row, col, c.ShadeRow, c.ShadeRow, c.ShadeLeft, c.ShadeRight))
                attr = 0x08;
            ASSERT_EQ(CharAt(row, col), ch) << "row " << row << " col " << col;
            ASSERT_EQ(AttrAt(row, col), attr) << "row " << row << " col " << col;
        }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PanelShapes,
                         ::testing::Values(PanelCase{"MenuSized", 5, 7, 14, 68, 2, 6, 18, 75, 76, 19, 9, 76},
                                           PanelCase{"DepthZeroHidesTheShade", 5, 7, 14, 68, 0, 0, 0, 0, 0, 0, 0, 0},
                                           PanelCase{"DepthOne", 3, 10, 6, 20, 1, 4, 8, 30, 30, 9, 11, 30},
                                           PanelCase{"WidthTwoIsOnlyEdgeColumns", 4, 20, 5, 2, 2, 5, 8, 22, 23, 9, 22,
                                                     23},
                                           PanelCase{"HeightTwoIsOnlyEdges", 4, 20, 2, 10, 2, 5, 5, 30, 31, 6, 22, 31}),
                         testing_support::CaseName());

}  // namespace
