// Strings with numbers as the table keeps them, and the ANSI terminal that an unknown
// TERM is taken for.

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_strings.h"

namespace {

using namespace platform::terminal;
using platform::ScreenCells, platform::ScreenColumns, platform::ScreenRows;

// The last argument of OneNumber and TwoNumbers is an offset that Expand adds to each number, so
// callers count from zero while the terminal counts from one: 4 and 77 go out as 5 and 78.
TEST(ParamStrings, ExpandTheirNumbersWithTheirOffsets)
{
    EXPECT_EQ(Expand(OneNumber("\x1b[", "G", 1), 0), "\x1b[1G");
    EXPECT_EQ(Expand(OneNumber("\x1b[", "X"), 12), "\x1b[12X");
    EXPECT_EQ(Expand(TwoNumbers("\x1b[", ";", "H", 1), 4, 77), "\x1b[5;78H");
    // Parameters in the other order, as some terminals' cursor addresses take them.
    ParamString columnFirst = TwoNumbers("\x1b&a", "c", "Y");
    // Param tells, for each place in the text, which argument goes there. With {1, 0} the first
    // place takes the second argument, so 3 and 40 come out as 40 and then 3.
    columnFirst.Param = {1, 0};
    EXPECT_EQ(Expand(columnFirst, 3, 40), "\x1b&a40c3Y");
    // A default ParamString is a capability the terminal lacks, and expands to nothing.
    EXPECT_EQ(Expand(ParamString{}), "");
}

// Cost has to agree with Expand to the byte, also where the offset adds a digit: 9 with an offset
// of 1 is sent as 10, making "\x1b[10d" five bytes long, where 8 gives four.
TEST(ParamStrings, CostIsTheLengthOfTheExpansion)
{
    const ParamString strings[] = {OneNumber("\x1b[", "b"), OneNumber("\x1b[", "d", 1),
                                   TwoNumbers("\x1b[?69h\x1b[", ";", "s", 1)};
    for (const ParamString& s : strings)
        for (int first : {0, 1, 8, 9, 10, 98, 99, 100, 998, 999, 1000})
            for (int second : {0, 9, 99})
                EXPECT_EQ(Cost(s, first, second), static_cast<int>(Expand(s, first, second).size()))
                    << Expand(s, first, second);
}

// The first argument of TrueColour picks the foreground (38) or the background (48). LinuxTone
// sends the pitch first and then the length, as the Linux console's bell settings.
TEST(NamedConstants, AreTheirSequences)
{
    EXPECT_EQ(TrueColour(true, 255, 85, 0), "\x1b[38;2;255;85;0m");
    EXPECT_EQ(TrueColour(false, 0, 0, 170), "\x1b[48;2;0;0;170m");
    EXPECT_EQ(LinuxTone(880, 60), "\x1b[10;880]\x1b[11;60]");
}

// What an unknown TERM gets draws the screen on a terminal that understands ECMA-48:
// libvterm shows every cell of a screen and of its changes.
TEST(AnsiTerminalStrings, DrawTheScreen)
{
    FrameSettings settings;
    settings.Colours = ColourMode::Ansi8;
    settings.Strings = AnsiTerminalStrings();
    VTerm* vt = vterm_new(ScreenRows, ScreenColumns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    auto feed = [&](const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); };
    // With wrapping off, writing the last column leaves the cursor on its line, so the bottom
    // right cell can be drawn without scrolling the screen.
    feed(settings.Strings.AutoWrapOff);
    std::array<uint16_t, ScreenCells> cells;
    // The same Frame goes into all three calls, so that the later frames are drawn over an earlier
    // one and not onto a blank screen.
    Frame shown;
    for (int frame = 0; frame < 3; ++frame) {
        // The high byte is the attribute and the low byte the character. Characters change every 3
        // cells and attributes every 8, so runs of both begin and end at different places. For
        // cell 8 of frame 1 the attribute is 7 + 1 = 8 and the letter 'a' + 3, which makes 0x0864.
        // The remainder by 128 keeps the attribute's top bit clear.
        for (int i = 0; i < ScreenCells; ++i)
            cells[static_cast<size_t>(i)] =
                static_cast<uint16_t>(((i / 8 * 7 + frame) % 128) << 8 | ('a' + (i / 3 + frame) % 26));
        feed(RenderFrame(shown, settings, cells.data(), CursorState{}));
        for (int i = 0; i < ScreenCells; ++i) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{i / ScreenColumns, i % ScreenColumns}, &cell);
            int attr = cells[static_cast<size_t>(i)] >> 8;
            ASSERT_EQ(cell.chars[0], static_cast<uint32_t>(cells[static_cast<size_t>(i)] & 0xFF)) << "cell " << i;
            // In eight colours, brightness is not part of the colour number: bit 3 of the
            // attribute is expected as bold, so attribute 8 is colour 0 in bold.
            ASSERT_EQ(cell.fg.indexed.idx, AnsiColour(attr & 7)) << "cell " << i;
            ASSERT_EQ(cell.bg.indexed.idx, AnsiColour(attr >> 4 & 7)) << "cell " << i;
            ASSERT_EQ(cell.attrs.bold, (attr & 8) != 0) << "cell " << i;
        }
    }
    vterm_free(vt);
}

}  // namespace
