/*
 * Checks the routines that write text, boxes, attributes and frames straight to the screen. The
 * fixture boots, initialises and fills the screen with a pattern; each fixture test draws
 * something, then checks the drawn cells, and many also check that the pattern survives outside
 * them. KeepAttr runs through several tests because its effect depends on the routine and the
 * argument it is passed to. The snow test boots each adapter itself and counts retrace waits or
 * port reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "screen/display.h"
#include "screen/screen_write.h"

namespace {

using namespace platform::headless;
using namespace screen;

// Every cell gets a distinct character and attribute, so that any write shows.
void FillPattern()
{
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            SetCell(row, col, static_cast<uint8_t>('a' + (row + col) % 26), static_cast<uint8_t>(0x10 + col % 7));
}

struct Cell {
    uint8_t Char, Attr;
    bool operator==(const Cell&) const = default;
};

// Repeats the formulas in FillPattern; change both together or the untouched checks fail. A step
// to the right changes both bytes, a step down changes the character.
Cell PatternAt(int row, int col)
{
    return {static_cast<uint8_t>('a' + (row + col) % 26), static_cast<uint8_t>(0x10 + col % 7)};
}

Cell At(int row, int col) { return {CharAt(row, col), AttrAt(row, col)}; }

// The cells outside the given rectangle still hold the pattern.
void ExpectUntouchedOutside(int top, int left, int bottom, int right)
{
    // A rectangle of (0, 0, -1, -1) contains no cell, so passing it checks the whole screen. A
    // failed ASSERT_EQ leaves this helper at the first wrong cell, but the calling test goes on.
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            bool inside = row >= top && row <= bottom && col >= left && col <= right;
            if (!inside) {
                ASSERT_EQ(At(row, col), PatternAt(row, col)) << row << "," << col;
            }
        }
}

class ScreenWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        Boot();
        InitScreen();
        FillPattern();
    }
};

TEST_F(ScreenWrite, EmptyStringsChangeNothing)
{
    WriteAt(5, 5, 0x1F, "");
    WriteCharsAt(5, 5, "");
    WriteCentered(5, 1, 80, 0x1F, "");
    ExpectUntouchedOutside(0, 0, -1, -1);
}

TEST_F(ScreenWrite, WriteAtSetsCharactersAndAttribute)
{
    WriteAt(2, 3, 0x4F, "abc");
    EXPECT_EQ(RowText(2, 3, 5), "abc");
    for (int col = 3; col <= 5; ++col) EXPECT_EQ(AttrAt(2, col), 0x4F);
    ExpectUntouchedOutside(2, 3, 2, 5);
}

TEST_F(ScreenWrite, KeepAttrWritesCharactersOnly)
{
    WriteAt(4, 10, KeepAttr, "XY");
    WriteCharsAt(4, 20, "Z");
    EXPECT_EQ(At(4, 10), (Cell{'X', PatternAt(4, 10).Attr}));
    EXPECT_EQ(At(4, 11), (Cell{'Y', PatternAt(4, 11).Attr}));
    EXPECT_EQ(At(4, 20), (Cell{'Z', PatternAt(4, 20).Attr}));
}

TEST_F(ScreenWrite, ARunPastTheLastColumnContinuesOnTheNextRow)
{
    // Columns 75 to 80 take six characters, and the other four land in columns 1 to 4 of the next
    // row.
    WriteAt(3, 75, 0x07, "0123456789");
    EXPECT_EQ(RowText(3, 75, 80), "012345");
    EXPECT_EQ(RowText(4, 1, 4), "6789");
    EXPECT_EQ(At(4, 5), PatternAt(4, 5));
}

TEST_F(ScreenWrite, WriteCenteredClearsTheLowestBitOfTheStartOffset)
{
    // The expected columns follow from the byte offset Left - 1 + Right - length with its lowest
    // bit cleared, two bytes to a cell. For "INSTRUCTIONS:" that is 0 + 80 - 13 = 67, cleared to
    // 66, which is cell 33 counted from zero, or column 34. With both bounds at 40, the 16
    // characters of the third text give 63, then 62, and so column 32.
    const struct {
        uint8_t Left, Right;
        std::string Text;
        int StartColumn;
    } cases[] = {
        {1, 80, "INSTRUCTIONS:", 34},
        {1, 80, "abc", 39},
        {40, 40, "Please Wait. . .", 32},
        {1, 80, std::string(80, 'w'), 1},
    };
    for (const auto& c : cases) {
        // Each case writes to row 7, so the pattern must be restored before the cell left of the
        // text can be checked.
        FillPattern();
        WriteCentered(7, c.Left, c.Right, 0x70, c.Text);
        EXPECT_EQ(RowText(7, c.StartColumn, c.StartColumn + static_cast<int>(c.Text.size()) - 1), c.Text);
        // A text that starts in column 1 has no cell to its left.
        if (c.StartColumn > 1) {
            EXPECT_EQ(At(7, c.StartColumn - 1), PatternAt(7, c.StartColumn - 1)) << c.Text;
        }
    }
}

TEST_F(ScreenWrite, FillBoxFillsTheRectangleOnly)
{
    FillBox(5, 10, 3, 4, 0x2F, '#');
    for (int row = 5; row <= 7; ++row)
        for (int col = 10; col <= 13; ++col) EXPECT_EQ(At(row, col), (Cell{'#', 0x2F}));
    ExpectUntouchedOutside(5, 10, 7, 13);
}

TEST_F(ScreenWrite, FillBoxWithKeepAttrAndFillAttr)
{
    FillBox(5, 10, 2, 2, KeepAttr, '*');
    EXPECT_EQ(At(6, 11), (Cell{'*', PatternAt(6, 11).Attr}));
    FillAttr(8, 10, 2, 2, 0x4E);
    EXPECT_EQ(At(9, 11), (Cell{PatternAt(9, 11).Char, 0x4E}));
    // Keeping the attribute in a fill of attributes leaves nothing to write, so these cells count
    // as outside in the check below.
    FillAttr(12, 10, 2, 2, KeepAttr);
    ExpectUntouchedOutside(5, 10, 9, 11);
}

TEST_F(ScreenWrite, SizesOfZeroOrLessDrawNothing)
{
    // Sizes with the top bit set count as negative here: 255 is -1 and 0x80 is -128 as a signed
    // byte. One such side is enough to stop the drawing, even when the other is a valid 3.
    const struct {
        uint8_t Height, Width;
    } sizes[] = {{0, 5}, {5, 0}, {3, 255}, {255, 3}, {0x80, 0x80}};
    for (const auto& s : sizes) {
        FillBox(5, 5, s.Height, s.Width, 0x1F, '#');
        FillAttr(5, 5, s.Height, s.Width, 0x1F);
    }
    ExpectUntouchedOutside(0, 0, -1, -1);
}

// Takes ints because values such as 0xDA do not fit a signed char and would be rejected as
// narrowing in a braced list of char.
std::string Glyphs(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST_F(ScreenWrite, FrameOfThreeByThree)
{
    // After the position come height and width, then the fill attribute and the frame attribute. A
    // 3 x 3 frame has a single interior cell, (3, 3), which is blanked.
    DrawFrame(2, 2, 3, 3, 0x1E, 0x70, SingleFrame);
    EXPECT_EQ(RowText(2, 2, 4), Glyphs({0xDA, 0xC4, 0xBF}));
    EXPECT_EQ(RowText(3, 2, 4), Glyphs({0xB3, ' ', 0xB3}));
    EXPECT_EQ(RowText(4, 2, 4), Glyphs({0xC0, 0xC4, 0xD9}));
    EXPECT_EQ(AttrAt(3, 3), 0x1E);
    for (int col = 2; col <= 4; ++col) EXPECT_EQ(AttrAt(2, col), 0x70);
    EXPECT_EQ(AttrAt(3, 2), 0x70);
    ExpectUntouchedOutside(2, 2, 4, 4);
}

TEST_F(ScreenWrite, FramesOfWidthOrHeightTwo)
{
    // Two columns leave no room for an interior, so both side lines touch; the second frame does
    // the same with two rows.
    DrawFrame(2, 2, 4, 2, 0x1E, 0x4F, DoubleFrame);
    EXPECT_EQ(RowText(2, 2, 3), Glyphs({0xC9, 0xBB}));
    EXPECT_EQ(RowText(3, 2, 3), Glyphs({0xBA, 0xBA}));
    EXPECT_EQ(RowText(4, 2, 3), Glyphs({0xBA, 0xBA}));
    EXPECT_EQ(RowText(5, 2, 3), Glyphs({0xC8, 0xBC}));
    ExpectUntouchedOutside(2, 2, 5, 3);

    // The first frame would otherwise count as a change outside the second one.
    FillPattern();
    DrawFrame(10, 10, 2, 5, 0x1E, 0x4F, DoubleFrame);
    EXPECT_EQ(RowText(10, 10, 14), Glyphs({0xC9, 0xCD, 0xCD, 0xCD, 0xBB}));
    EXPECT_EQ(RowText(11, 10, 14), Glyphs({0xC8, 0xCD, 0xCD, 0xCD, 0xBC}));
    ExpectUntouchedOutside(10, 10, 11, 14);
}

TEST_F(ScreenWrite, FrameWithKeepAttrFillLeavesTheInteriorAlone)
{
    // Unlike FillBox, which still writes its character under KeepAttr, the frame's fill is skipped
    // completely, so the interior characters survive too.
    DrawFrame(5, 5, 4, 6, KeepAttr, KeepAttr, SingleFrame);
    for (int row = 6; row <= 7; ++row)
        for (int col = 6; col <= 9; ++col) EXPECT_EQ(At(row, col), PatternAt(row, col));
    // KeepAttr as the frame attribute is written as it is.
    EXPECT_EQ(At(5, 5), (Cell{0xDA, KeepAttr}));
    EXPECT_EQ(At(8, 10), (Cell{0xD9, KeepAttr}));
}

TEST(Snow, EachCellWaitsForOneRetraceOnACgaOnly)
{
    const struct {
        platform::Adapter Display;
        bool Waits;
    } cases[] = {{platform::Adapter::Cga, true}, {platform::Adapter::Vga, false}, {platform::Adapter::Mda, false}};
    for (const auto& c : cases) {
        Boot(SetupFor(c.Display));
        InitScreen();
        uint32_t before = platform::Counters.PortReads;
        platform::Counters.RetraceWaits = 0;
        WriteAt(1, 1, 0x07, "abcd");                       // 4 cells
        FillBox(2, 1, 2, 3, 0x07, ' ');                    // 6
        FillAttr(5, 1, 1, 5, 0x70);                        // 5
        DrawFrame(10, 10, 3, 4, 0x07, 0x07, SingleFrame);  // 12
        // The frame counts 3 * 4 = 12 cells, so its border and interior together may write each
        // cell once. The total is 27.
        uint32_t cells = 4 + 6 + 5 + 12;
        if (c.Waits) {
            EXPECT_EQ(platform::Counters.RetraceWaits, cells);
        } else {
            // The other adapters must not read a port at all, which is stricter than not waiting.
            EXPECT_EQ(platform::Counters.PortReads, before);
        }
        EXPECT_TRUE(platform::InterruptsEnabled());
    }
}

}  // namespace
