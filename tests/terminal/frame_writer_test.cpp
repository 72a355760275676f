#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_writer.h"

namespace {

using namespace platform::terminal;

using Screen = std::array<uint16_t, ScreenCells>;

Screen Filled(uint16_t word)
{
    Screen s;
    s.fill(word);
    return s;
}

uint16_t Word(uint8_t ch, uint8_t attr) { return static_cast<uint16_t>(attr << 8 | ch); }

CursorState Hidden() { return CursorState{}; }

int Count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

TEST(FrameWriter, UnchangedScreenSendsNothing)
{
    Frame shown;
    FrameSettings settings;
    Screen screen = Filled(Word(' ', 0x17));
    EXPECT_FALSE(RenderFrame(shown, settings, screen.data(), Hidden()).empty());
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), Hidden()), "");
}

TEST(FrameWriter, OneChangedCellCostsLittle)
{
    Frame shown;
    FrameSettings settings;
    Screen screen = Filled(Word(' ', 0x17));
    RenderFrame(shown, settings, screen.data(), Hidden());
    screen[12 * 80 + 40] = Word(0xDB, 0x4E);
    std::string out = RenderFrame(shown, settings, screen.data(), Hidden());
    EXPECT_LT(out.size(), 50u) << out;
    EXPECT_EQ(out, "\x1b[13;41H\x1b[93;41m\xe2\x96\x88");
}

TEST(FrameWriter, RunsOfChangedCellsNeedNoMovesAndNoRepeatedSgr)
{
    Frame shown;
    FrameSettings settings;
    Screen screen = Filled(Word(' ', 0x07));
    RenderFrame(shown, settings, screen.data(), Hidden());
    for (int c = 10; c < 20; ++c) screen[5 * 80 + c] = Word('x', 0x1F);
    std::string out = RenderFrame(shown, settings, screen.data(), Hidden());
    EXPECT_EQ(out, "\x1b[6;11H\x1b[97;44mxxxxxxxxxx");
}

TEST(FrameWriter, CursorMovesOnlyWhenItIsElsewhere)
{
    Frame shown;
    FrameSettings settings;
    settings.Left = 10;
    settings.Top = 2;
    Screen screen = Filled(Word(' ', 0x07));
    CursorState cursor{24, 9, true};
    std::string first = RenderFrame(shown, settings, screen.data(), cursor);
    EXPECT_TRUE(first.ends_with("\x1b[27;20H\x1b[?25h")) << first;
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), cursor), "");
    screen[24 * 80 + 9] = Word('a', 0x07);
    // The cell under the cursor: written there, then the cursor goes back one cell.
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), cursor), "a\x1b[27;20H");
    cursor.Visible = false;
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), cursor), "\x1b[?25l");
}

TEST(FrameWriter, AnInvalidFrameRepaintsEverythingOnBlack)
{
    Frame shown;
    FrameSettings settings;
    Screen screen = Filled(Word('.', 0x07));
    RenderFrame(shown, settings, screen.data(), Hidden());
    shown.Valid = false;
    std::string out = RenderFrame(shown, settings, screen.data(), Hidden());
    EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[30;40m\x1b[2J")) << out;
    EXPECT_EQ(Count(out, "."), ScreenCells);
}

struct SgrCase {
    uint8_t Attr;
    ColourMode Mode;
    const char* Sgr;
};

class Renditions : public ::testing::TestWithParam<SgrCase> {};

TEST_P(Renditions, ShowTheAttributeInExplicitColours)
{
    EXPECT_EQ(SgrFor(GetParam().Attr, GetParam().Mode), GetParam().Sgr);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Renditions,
    ::testing::Values(SgrCase{0x07, ColourMode::Ansi16, "\x1b[37;40m"}, SgrCase{0x1E, ColourMode::Ansi16, "\x1b[93;44m"},
                      SgrCase{0x4C, ColourMode::Ansi16, "\x1b[91;41m"}, SgrCase{0x36, ColourMode::Ansi16, "\x1b[33;46m"},
                      SgrCase{0xF0, ColourMode::Ansi16, "\x1b[30;107m"}, SgrCase{0x1E, ColourMode::Ansi8, "\x1b[0;1;33;44m"},
                      SgrCase{0xC1, ColourMode::Ansi8, "\x1b[0;34;41m"},
                      SgrCase{0x1E, ColourMode::TrueColour, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
                      SgrCase{0x86, ColourMode::TrueColour, "\x1b[38;2;170;85;0;48;2;85;85;85m"},
                      SgrCase{0x07, ColourMode::Monochrome, "\x1b[0m"}, SgrCase{0x0F, ColourMode::Monochrome, "\x1b[0;1m"},
                      SgrCase{0x70, ColourMode::Monochrome, "\x1b[0;7m"}, SgrCase{0x01, ColourMode::Monochrome, "\x1b[0;4m"},
                      SgrCase{0x09, ColourMode::Monochrome, "\x1b[0;1;4m"}, SgrCase{0x00, ColourMode::Monochrome, "\x1b[0m"}));

TEST(FrameWriter, MonochromeInvisibleCellsAndAsciiStandIns)
{
    FrameSettings mono;
    mono.Colours = ColourMode::Monochrome;
    EXPECT_EQ(CellGlyph('A', 0x00, mono), " ");
    EXPECT_EQ(CellGlyph('A', 0x88, mono), " ");
    EXPECT_EQ(CellGlyph('A', 0x07, mono), "A");
    FrameSettings ascii;
    ascii.Utf8 = false;
    for (int c = 0; c < 256; ++c) {
        std::string glyph = CellGlyph(static_cast<uint8_t>(c), 0x07, ascii);
        ASSERT_EQ(glyph.size(), 1u);
        EXPECT_GE(glyph[0], 0x20) << c;
        EXPECT_LT(glyph[0], 0x7F) << c;
    }
    EXPECT_EQ(CellGlyph(0xCD, 0x07, ascii), "=");
    EXPECT_EQ(CellGlyph(0xBA, 0x07, ascii), "|");
    EXPECT_EQ(CellGlyph(0xC9, 0x07, ascii), "+");
}

// The frame writer's bytes fed to a real terminal emulator show every cell of the
// emulated screen with its glyph and colours.
class InEmulator : public ::testing::TestWithParam<ColourMode> {
protected:
    void SetUp() override
    {
        vt = vterm_new(ScreenRows, ScreenColumns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    void TearDown() override { vterm_free(vt); }
    void Feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
    VTermScreenCell Cell(int row, int column)
    {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        return cell;
    }
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
};

int AnsiIndex(int pc) { return (pc & 0x0A) | (pc & 1) << 2 | (pc & 4) >> 2; }

TEST_P(InEmulator, EveryGlyphAndColourArrives)
{
    Frame shown;
    FrameSettings settings;
    settings.Colours = GetParam();
    // Each of the 256 characters with each of the 16 foregrounds and 8 backgrounds.
    Screen video;
    for (int i = 0; i < ScreenCells; ++i) {
        int row = i / 80;
        video[i] = Word(static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i % 16) | (row % 8) << 4));
    }
    Feed(RenderFrame(shown, settings, video.data(), Hidden()));
    // Then a second frame with changes, so that diffs are checked too.
    for (int i = 0; i < ScreenCells; i += 7) video[i] = Word(static_cast<uint8_t>(255 - i % 256), 0x4E);
    Feed(RenderFrame(shown, settings, video.data(), Hidden()));
    for (int i = 0; i < ScreenCells; ++i) {
        VTermScreenCell cell = Cell(i / 80, i % 80);
        auto ch = static_cast<uint8_t>(video[i]);
        int fg = video[i] >> 8 & 0x0F, bg = video[i] >> 12 & 0x07;
        char32_t expected = Cp437ToUnicode(ch);
        ASSERT_EQ(cell.chars[0] == 0 ? U' ' : cell.chars[0], expected) << "cell " << i;
        if (GetParam() == ColourMode::TrueColour) {
            vterm_screen_convert_color_to_rgb(screen, &cell.fg);
            vterm_screen_convert_color_to_rgb(screen, &cell.bg);
            static constexpr uint8_t Level[] = {0x00, 0xAA, 0x55, 0xFF};
            int fgRed = (fg >> 2 & 1) * 1 + (fg >> 3) * 2;
            ASSERT_EQ(cell.fg.rgb.red, Level[fgRed]) << "cell " << i;
            ASSERT_EQ(cell.bg.rgb.blue, bg & 1 ? 0xAA : 0x00) << "cell " << i;
        } else {
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg)) << "cell " << i;
            ASSERT_FALSE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << "cell " << i;
            ASSERT_EQ(cell.fg.indexed.idx, AnsiIndex(fg)) << "cell " << i;
            ASSERT_EQ(cell.bg.indexed.idx, AnsiIndex(bg)) << "cell " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, InEmulator, ::testing::Values(ColourMode::Ansi16, ColourMode::TrueColour));

}  // namespace
