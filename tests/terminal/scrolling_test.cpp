// Scrolls of a band of rows: the margins kept from one to the next, the cheapest way
// the terminal has to scroll, and side margins where the terminal has them.

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/scrolling.h"
#include "tests/terminal/emulator.h"
#include "tests/terminal/frames.h"
#include "tests/terminal/xterm_strings.h"

namespace {

using namespace platform::terminal;
using platform::ScreenColumns, platform::ScreenRows;
using testing_support::MarginsSet, testing_support::Screen, testing_support::Word;

// Text lines from the given one on rows 3 to 21, columns 0 to 76, a bar of its own
// at column 78 that does not move, and fixed rows above and below.
Screen Lines(int first)
{
    Screen s;
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            uint16_t& cell = s[static_cast<size_t>(r * ScreenColumns + c)];
            int line = first + r - 3;
            if (r < 3 || r > 21)
                cell = Word(static_cast<uint8_t>('A' + r), 0x1E);
            else if (c == 78)
                cell = Word(r == 3 ? 0x1E : r == 21 ? 0x1F : 0xB3, 0x1B);
            else if (c < 77 && c < 20 + line % 37)
                cell = Word(static_cast<uint8_t>('a' + (line * 7 + c) % 26), 0x70);
            else
                cell = Word(' ', 0x70);
        }
    }
    return s;
}

FrameSettings Settings()
{
    FrameSettings settings = testing_support::XtermSettings(ColourMode::Ansi16);
    settings.BackColourErase = true;
    return settings;
}

bool Has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

// Down, Down, Up: the margins of the band once, then kept.
TEST(Scrolling, TheMarginsOfABandAreSetOnce)
{
    FrameSettings settings = Settings();
    Frame shown;
    RenderFrame(shown, settings, Lines(10).data(), {});
    std::string first = RenderFrame(shown, settings, Lines(11).data(), {});
    std::string second = RenderFrame(shown, settings, Lines(12).data(), {});
    std::string back = RenderFrame(shown, settings, Lines(11).data(), {});
    EXPECT_TRUE(Has(first, "\x1b[4;22r")) << first;
    EXPECT_EQ(MarginsSet(first), 1);
    EXPECT_EQ(MarginsSet(second), 0) << second;
    EXPECT_EQ(MarginsSet(back), 0) << back;
    EXPECT_EQ(shown.Scroll.Top, 3);
    EXPECT_EQ(shown.Scroll.Bottom, 21);
}

// Where the cursor already is on the bottom margin, a line feed scrolls the band; from
// elsewhere the region's own scroll is shorter than the way there.
TEST(Scrolling, ALineFeedOnTheBottomMarginOrTheRegionsScroll)
{
    FrameSettings settings = Settings();
    Frame shown;
    RenderFrame(shown, settings, Lines(10).data(), {});
    RenderFrame(shown, settings, Lines(11).data(), {});
    // The rendition of the blanks scrolled in is set.
    shown.SgrAttr = 0x70;
    Frame atBottom = shown, atTop = shown;
    atBottom.CursorRow = 21;
    atBottom.CursorColumn = 40;
    atTop.CursorRow = 1;
    atTop.CursorColumn = 40;
    std::string fromBottom = RenderFrame(atBottom, settings, Lines(12).data(), {});
    std::string fromTop = RenderFrame(atTop, settings, Lines(12).data(), {});
    EXPECT_TRUE(fromBottom.starts_with("\n")) << fromBottom;
    EXPECT_TRUE(fromTop.starts_with("\x1b[1S")) << fromTop;
}

// A terminal without the region's own scroll (the VT100) moves to the margin and
// indexes there; up, it reverse-indexes on the top margin.
TEST(Scrolling, WithoutTheRegionsScrollTheCursorGoesToTheMargin)
{
    FrameSettings settings = Settings();
    settings.Strings.ScrollUp = {};
    settings.Strings.ScrollDown = {};
    settings.Strings.Index =
        "\x1b"
        "D";
    Frame shown;
    RenderFrame(shown, settings, Lines(10).data(), {});
    std::string down = RenderFrame(shown, settings, Lines(11).data(), {});
    std::string up = RenderFrame(shown, settings, Lines(10).data(), {});
    EXPECT_TRUE(Has(down,
                    "\x1b[4;22r\x1b[21B\x1b"
                    "D"))
        << down;
    EXPECT_TRUE(Has(up, "\x1bM")) << up;
}

// A repaint after a scroll sets the margins of the whole screen again; without a
// scroll before, the margins are the terminal's own and nothing is set.
TEST(Scrolling, ARepaintGivesTheWholeScreenItsMarginsBack)
{
    FrameSettings settings = Settings();
    Frame shown;
    std::string first = RenderFrame(shown, settings, Lines(10).data(), {});
    EXPECT_EQ(MarginsSet(first), 0) << first;
    RenderFrame(shown, settings, Lines(11).data(), {});
    shown.Valid = false;
    std::string repaint = RenderFrame(shown, settings, Lines(11).data(), {});
    EXPECT_TRUE(Has(repaint, "\x1b[1;25r")) << repaint;
    EXPECT_EQ(shown.Scroll.Top, 0);
    EXPECT_EQ(shown.Scroll.Bottom, 24);
}

TEST(Scrolling, NeedsMarginsAndBlanksInOurColours)
{
    FrameSettings settings = Settings();
    EXPECT_TRUE(CanScroll(settings));
    settings.Strings.ScrollMargins = {};
    EXPECT_FALSE(CanScroll(settings));
    settings = Settings();
    settings.BackColourErase = false;
    EXPECT_TRUE(CanScroll(settings));
    // Centred without bce: the rows scrolled in beside the screen would take the
    // terminal's own colours.
    settings.Columns = 100;
    EXPECT_FALSE(CanScroll(settings));
}

// With side margins only the text's columns move: the bar beside them needs no cell,
// the margins are cleared after the scroll, and the terminal shows every line.
TEST(Scrolling, SideMarginsLeaveTheColumnsBesideTheBand)
{
    FrameSettings settings = Settings();
    settings.SideMargins = true;
    Frame shown;
    testing_support::Emulator terminal(settings);
    terminal.Feed(RenderFrame(shown, settings, Lines(10).data(), {}));
    for (int first : {11, 12, 13, 12}) {
        Screen video = Lines(first);
        std::string out = RenderFrame(shown, settings, video.data(), {});
        terminal.Feed(out);
        EXPECT_TRUE(Has(out, "\x1b[?69h\x1b[1;")) << out;
        EXPECT_TRUE(Has(out, "\x1b[?69l")) << out;
        EXPECT_FALSE(Has(out, "\xe2\x94\x82")) << "the bar was written: " << out;
        for (int r = 0; r < ScreenRows; ++r)
            for (int c = 0; c < ScreenColumns; ++c)
                ASSERT_EQ(
                    terminal.Glyph(r, c),
                    platform::Cp437ToUnicode(static_cast<uint8_t>(video[static_cast<size_t>(r * ScreenColumns + c)])))
                    << "line " << first << ", cell " << r << "," << c;
    }
}

// Without them the whole width scrolls and the bar is mended.
TEST(Scrolling, WithoutSideMarginsTheWholeWidthScrolls)
{
    FrameSettings settings = Settings();
    Frame shown;
    RenderFrame(shown, settings, Lines(10).data(), {});
    std::string out = RenderFrame(shown, settings, Lines(11).data(), {});
    EXPECT_FALSE(Has(out, "\x1b[?69h")) << out;
    EXPECT_TRUE(Has(out, "\xe2\x94\x82")) << out;
}

}  // namespace
