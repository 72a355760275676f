// One row's bytes: which cells are written, repeated, erased or moved over, and where
// writing the terminal's last column leaves the cursor.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/row_plan.h"
#include "tests/support/named_case.h"
#include "tests/terminal/frames.h"
#include "tests/terminal/xterm_strings.h"

namespace {

using namespace platform::terminal;
using platform::ScreenColumns, platform::ScreenRows;
using testing_support::PrintTo, testing_support::Word;

using Row = std::array<uint16_t, ScreenColumns>;

// Code page 437 text from the first column, blanks after it, all in one attribute.
Row RowOf(std::string_view text, uint8_t attr = 0x1F)
{
    Row row;
    for (int c = 0; c < ScreenColumns; ++c)
        row[static_cast<size_t>(c)] =
            Word(c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[c]) : ' ', attr);
    return row;
}

// The terminal shows blanks in white on blue, with that rendition set, the cursor
// where it is unknown and the margins of the whole screen.
Frame Blank()
{
    Frame shown;
    shown.Valid = true;
    shown.Cells.fill(Word(' ', 0x1F));
    shown.SgrAttr = 0x1F;
    shown.Scroll = {0, ScreenRows - 1};
    return shown;
}

std::string Painted(Frame& shown, const FrameSettings& settings, int row, const Row& target)
{
    std::string out;
    PaintRow(out, shown, settings, row, target.data(), true);
    return out;
}

struct RowCase {
    const char* Name;
    std::string Text;  // code page 437, on row 5 from its first column
    std::string Expected;
};

class RowPlans : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowPlans, AreTheCheapestWayToTheRow)
{
    Frame shown = Blank();
    FrameSettings settings = testing_support::XtermSettings(ColourMode::Ansi16);
    settings.BackColourErase = true;
    EXPECT_EQ(Painted(shown, settings, 5, RowOf(GetParam().Text)), GetParam().Expected);
    EXPECT_EQ(Painted(shown, settings, 5, RowOf(GetParam().Text)), "");
}

INSTANTIATE_TEST_SUITE_P(Xterm, RowPlans,
                         ::testing::Values(
                             // A double line of 30 cells: its glyph once (three bytes), then rep.
                             RowCase{"ARunIsRepeated", std::string(30, '\xCD'), "\r\x1b[6d\xe2\x95\x90\x1b[29b"},
                             // Two copies of one byte are shorter written out.
                             RowCase{"AShortRunIsWritten", "xx", "\r\x1b[6dxx"},
                             RowCase{"FiveOneByteCopiesAreWrittenToo", "00000x", "\r\x1b[6d00000x"},
                             RowCase{"SixAreRepeated", "000000x", "\r\x1b[6d0\x1b[5bx"},
                             // The blanks between two runs are moved over; the second run starts afresh.
                             RowCase{"TwoRuns",
                                     std::string(20, '\xC4') + std::string(20, ' ') + std::string(20, '\xC4'),
                                     "\r\x1b[6d\xe2\x94\x80\x1b[19b\x1b[20C\xe2\x94\x80\x1b[19b"}),
                         testing_support::CaseName());

// The part of a run that the terminal already shows is left alone, unless going on to
// the run's end puts the cursor where the next change begins.
TEST(RowPlans, ARepeatEndsAtTheLastCellThatNeedsIt)
{
    FrameSettings settings = testing_support::XtermSettings(ColourMode::Ansi16);
    // Row 5 shows 15 light shades, then 5 dark ones; the cursor is at its start.
    Frame shown = Blank();
    for (int c = 0; c < 20; ++c)
        shown.Cells[static_cast<size_t>(5 * ScreenColumns + c)] = Word(c < 15 ? 0xB0 : 0xB2, 0x1F);
    shown.CursorRow = 5;
    shown.CursorColumn = 0;
    Frame before = shown;
    Row target = RowOf(std::string(20, '\xB2'));
    EXPECT_EQ(Painted(shown, settings, 5, target), "\xe2\x96\x93\x1b[14b");
    shown = before;
    target[20] = Word('x', 0x1F);
    EXPECT_EQ(Painted(shown, settings, 5, target), "\xe2\x96\x93\x1b[19bx");
}

struct LastColumnCase {
    const char* Name;
    bool AutoWrapOff, NewlineGlitch;
    std::string Expected;  // X at the last column of row 5, then Y at the last column of row 6
};

class LastColumn : public ::testing::TestWithParam<LastColumnCase> {};

// Autowrap off (rmam): the cursor stays at the last column. A wrap that waits (xenl):
// the column is unknown. A line that wraps at once: the cursor is on the next row, or
// nowhere known.
TEST_P(LastColumn, LeavesTheCursorWhereTheTerminalDoes)
{
    const LastColumnCase& c = GetParam();
    FrameSettings settings = testing_support::XtermSettings(ColourMode::Ansi16);
    if (!c.AutoWrapOff) settings.Strings.AutoWrapOff.clear();
    settings.Strings.NewlineGlitch = c.NewlineGlitch;
    Frame shown = Blank();
    Row x = RowOf(""), y = RowOf("");
    x[79] = Word('X', 0x1F);
    y[79] = Word('Y', 0x1F);
    std::string out = Painted(shown, settings, 5, x);
    out += Painted(shown, settings, 6, y);
    EXPECT_EQ(out, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, LastColumn,
                         ::testing::Values(LastColumnCase{"AutoWrapOff", true, true, "\x1b[6;80HX\nY"},
                                           LastColumnCase{"WrapWaits", false, true, "\x1b[6;80HX\n\x1b[80GY"},
                                           LastColumnCase{"WrapsAtOnce", false, false, "\x1b[6;80HX\x1b[7;80HY"}),
                         testing_support::CaseName());

// Written there, the bottom right cell of a terminal whose line wraps at once would
// scroll the screen: it is left as it is.
TEST(LastColumn, TheBottomRightCellIsNotWrittenWhereTheLineWrapsAtOnce)
{
    FrameSettings settings = testing_support::XtermSettings(ColourMode::Ansi16);
    settings.Strings.AutoWrapOff.clear();
    settings.Strings.NewlineGlitch = false;
    Frame shown = Blank();
    Row last = RowOf("");
    last[78] = Word('a', 0x1F);
    last[79] = Word('b', 0x1F);
    EXPECT_EQ(Painted(shown, settings, 24, last), "\x1b[25;79Ha");
}

// Blanks in the current background: erased where the terminal erases in it (five
// bytes for 30 cells), repeated where it does not.
TEST(RowPlans, BlanksAreErasedOrRepeated)
{
    for (bool bce : {true, false}) {
        FrameSettings settings = testing_support::XtermSettings(ColourMode::Ansi16);
        settings.BackColourErase = bce;
        Frame shown = Blank();
        Painted(shown, settings, 5, RowOf(std::string(30, 'x') + std::string(10, '-')));
        EXPECT_EQ(Painted(shown, settings, 5, RowOf(std::string(30, ' ') + std::string(10, '-'))),
                  bce ? "\r\x1b[30X" : "\r \x1b[29b");
    }
}

}  // namespace
