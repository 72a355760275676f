// The cells the browser host hands the page: every cell of the first frame, then only
// those that changed, each with its glyph.

#include <gtest/gtest.h>

#include <array>

#include "platform/web/page_frame.h"

namespace {

using namespace platform::web;
using platform::ScreenCells;

std::array<uint16_t, ScreenCells> Blank()
{
    std::array<uint16_t, ScreenCells> cells;
    cells.fill(0x0720);
    return cells;
}

TEST(PageFrame, TheFirstFrameDrawsEveryCell)
{
    PageFrame shown;
    std::array<uint16_t, ScreenCells> cells = Blank();
    std::vector<PageCell> changed = ChangedCells(shown, cells.data());
    ASSERT_EQ(changed.size(), static_cast<size_t>(ScreenCells));
    EXPECT_EQ(changed.back().Index, ScreenCells - 1);
    EXPECT_EQ(changed.back().Glyph, U' ');
    EXPECT_EQ(changed.back().Attribute, 0x07);
}

TEST(PageFrame, ALaterFrameDrawsOnlyTheCellsThatChanged)
{
    PageFrame shown;
    std::array<uint16_t, ScreenCells> cells = Blank();
    ChangedCells(shown, cells.data());
    cells[81] = 0x4FDB;    // row 2, column 2: a full block, white on red
    cells[1999] = 0x1E2A;  // the last cell: yellow on blue
    std::vector<PageCell> changed = ChangedCells(shown, cells.data());
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].Index, 81);
    EXPECT_EQ(changed[0].Glyph, U'\u2588');
    EXPECT_EQ(changed[0].Character, 0xDB);
    EXPECT_EQ(changed[0].Attribute, 0x4F);
    EXPECT_EQ(changed[1].Index, 1999);
    EXPECT_EQ(changed[1].Glyph, U'*');
    EXPECT_TRUE(ChangedCells(shown, cells.data()).empty());
}

TEST(PageFrame, ControlBytesAreTheirGlyphs)
{
    PageFrame shown;
    std::array<uint16_t, ScreenCells> cells = Blank();
    cells[0] = 0x0701;
    cells[1] = 0x071B;
    cells[2] = 0x0700;
    std::vector<PageCell> changed = ChangedCells(shown, cells.data());
    EXPECT_EQ(changed[0].Glyph, U'\u263A');
    EXPECT_EQ(changed[1].Glyph, U'\u2190');
    EXPECT_EQ(changed[2].Glyph, U' ');
}

}  // namespace
