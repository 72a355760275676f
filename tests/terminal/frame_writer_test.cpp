#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "tests/support/named_case.h"
#include "tests/terminal/emulator.h"
#include "tests/terminal/frames.h"
#include "tests/terminal/xterm_strings.h"

// In the mode's own namespace, where the test framework looks for it, so that
// parameters show as the mode's name.
namespace platform::terminal {

void PrintTo(ColourMode mode, std::ostream* os);

}  // namespace platform::terminal

namespace {

using namespace platform::terminal;
using platform::Cp437ToUnicode;
using platform::ScreenCells, platform::ScreenColumns, platform::ScreenRows;
using testing_support::Emulator, testing_support::MarginsSet, testing_support::PrintTo, testing_support::Screen;
using testing_support::ShowingOnly, testing_support::Word;

Screen Filled(uint16_t word)
{
    Screen s;
    s.fill(word);
    return s;
}

CursorState Hidden() { return CursorState{}; }

FrameSettings Xterm16() { return testing_support::XtermSettings(ColourMode::Ansi16); }

const char* ModeName(ColourMode mode)
{
    static constexpr const char* Names[] = {"Monochrome", "Ansi8", "Ansi16", "TrueColour"};
    return Names[static_cast<int>(mode)];
}

int Count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

TEST(FrameWriter, UnchangedScreenSendsNothing)
{
    Frame shown;
    FrameSettings settings = Xterm16();
    Screen screen = Filled(Word(' ', 0x17));
    EXPECT_FALSE(RenderFrame(shown, settings, screen.data(), Hidden()).empty());
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), Hidden()), "");
}

TEST(FrameWriter, OneChangedCellCostsLittle)
{
    Frame shown;
    FrameSettings settings = Xterm16();
    Screen screen = Filled(Word(' ', 0x17));
    RenderFrame(shown, settings, screen.data(), Hidden());
    screen[12 * 80 + 40] = Word(0xDB, 0x4E);
    std::string out = RenderFrame(shown, settings, screen.data(), Hidden());
    EXPECT_LT(out.size(), 50u) << out;
    EXPECT_EQ(out, "\x1b[13;41H\x1b[93m\x1b[41m\xe2\x96\x88");
}

TEST(FrameWriter, RunsOfChangedCellsNeedNoMovesAndNoRepeatedSgr)
{
    Frame shown;
    FrameSettings settings = Xterm16();
    Screen screen = Filled(Word(' ', 0x07));
    RenderFrame(shown, settings, screen.data(), Hidden());
    for (int c = 10; c < 20; ++c) screen[5 * 80 + c] = Word(static_cast<uint8_t>('a' + c - 10), 0x1F);
    std::string out = RenderFrame(shown, settings, screen.data(), Hidden());
    EXPECT_EQ(out, "\x1b[6;11H\x1b[97m\x1b[44mabcdefghij");
}

TEST(FrameWriter, CursorMovesOnlyWhenItIsElsewhere)
{
    Frame shown;
    FrameSettings settings = Xterm16();
    settings.Columns = 100;
    settings.Rows = 29;
    settings.Left = 10;
    settings.Top = 2;
    Screen screen = Filled(Word(' ', 0x07));
    CursorState cursor{24, 9, true};
    // The last row written leaves the cursor after it, on the cursor's row.
    std::string first = RenderFrame(shown, settings, screen.data(), cursor);
    EXPECT_TRUE(first.ends_with("\x1b[71D\x1b[?12l\x1b[?25h")) << first;
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), cursor), "");
    screen[24 * 80 + 9] = Word('a', 0x07);
    // The cell under the cursor: written there, then the cursor goes back one cell.
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), cursor), "a\b");
    cursor.Visible = false;
    EXPECT_EQ(RenderFrame(shown, settings, screen.data(), cursor), "\x1b[?25l");
}

TEST(FrameWriter, AnInvalidFrameRepaintsEverythingOnBlack)
{
    Frame shown;
    FrameSettings settings = Xterm16();
    settings.Strings.RepeatLast = {};
    Screen screen = Filled(Word('.', 0x07));
    RenderFrame(shown, settings, screen.data(), Hidden());
    shown.Valid = false;
    std::string out = RenderFrame(shown, settings, screen.data(), Hidden());
    EXPECT_TRUE(out.starts_with("\x1b(B\x1b[m\x1b[30m\x1b[40m\x1b[H\x1b[2J")) << out;
    EXPECT_EQ(Count(out, "."), ScreenCells);
}

TEST(FrameWriter, MonochromeInvisibleCellsAndAsciiStandIns)
{
    FrameSettings mono;
    mono.Colours = ColourMode::Monochrome;
    EXPECT_EQ(GlyphOf('A', 0x00, mono), " ");
    EXPECT_EQ(GlyphOf('A', 0x88, mono), " ");
    EXPECT_EQ(GlyphOf('A', 0x07, mono), "A");
    FrameSettings ascii;
    ascii.Utf8 = false;
    for (int c = 0; c < 256; ++c) {
        std::string_view glyph = GlyphOf(static_cast<uint8_t>(c), 0x07, ascii);
        ASSERT_EQ(glyph.size(), 1u);
        EXPECT_GE(glyph[0], 0x20) << c;
        EXPECT_LT(glyph[0], 0x7F) << c;
    }
    EXPECT_EQ(GlyphOf(0xCD, 0x07, ascii), "=");
    EXPECT_EQ(GlyphOf(0xBA, 0x07, ascii), "|");
    EXPECT_EQ(GlyphOf(0xC9, 0x07, ascii), "+");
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
        Feed(testing_support::XtermStrings().AutoWrapOff);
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
    FrameSettings settings = testing_support::XtermSettings(GetParam());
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

INSTANTIATE_TEST_SUITE_P(Colours, InEmulator, ::testing::Values(ColourMode::Ansi16, ColourMode::TrueColour),
                         [](const auto& test) { return std::string(ModeName(test.param)); });

// A screen laid out as the viewer's: fixed rows around a band of text lines, and a
// scroll bar right of the text whose thumb follows the first line shown.
struct Layout {
    int BandTop, BandBottom;
};

// Text line n: letters in a colour of its own, some lines ending in black blanks (the
// blank a scroll brings in), some with a bright background.
uint16_t LineCell(int n, int column)
{
    int length = 60 + n * 7 % 17;
    if (column >= length) return Word(' ', static_cast<uint8_t>(n % 3 == 0 ? 0x00 : 0x70 | n % 7));
    auto ch = static_cast<uint8_t>(column % 9 == 8 ? ' ' : 'a' + (n * 5 + column) % 26);
    return Word(ch, static_cast<uint8_t>(n % 4 == 1 ? 0xF1 : 0x70 | n % 7));
}

Screen ViewerLike(const Layout& layout, int firstLine)
{
    Screen s;
    int thumb = layout.BandTop + firstLine % (layout.BandBottom - layout.BandTop + 1);
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            uint16_t& cell = s[r * ScreenColumns + c];
            if (r < layout.BandTop || r > layout.BandBottom)
                cell = Word(static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(0x1E + r % 3));
            else if (c < 77)
                cell = LineCell(firstLine + r - layout.BandTop, c);
            else
                cell = c == 78 ? Word(r == thumb ? 0xFE : 0xB1, 0x1B) : Word(' ', 0x17);
        }
    }
    return s;
}

constexpr Layout Viewer{3, 21};

// xterm's strings, with a bce, and the index of the VT220 (ESC D), so that a scroll by
// a line feed on the bottom margin shows in the bytes.
FrameSettings Scrolling(ColourMode colours = ColourMode::Ansi16)
{
    FrameSettings settings = testing_support::XtermSettings(colours);
    settings.BackColourErase = true;
    settings.Strings.Index =
        "\x1b"
        "D";
    return settings;
}

// Whether the bytes scroll: an index or reverse index, or the region's own scroll.
bool Scrolls(const std::string& out)
{
    if (out.find("\x1b"
                 "D") != std::string::npos ||
        out.find("\x1bM") != std::string::npos)
        return true;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = out.find_first_not_of("0123456789", at + 2);
        if (end != std::string::npos && end > at + 2 && (out[end] == 'S' || out[end] == 'T')) return true;
    }
    return false;
}

// What a viewer's Down and Up keys cost: the scroll, one text row and the thumb's cells.
// The margins set for Down stay for Up.
TEST(FrameWriter, AOneRowScrollCostsAFewCellsInsteadOfARedraw)
{
    size_t bytes[2][2] = {};
    for (bool scrollRegion : {false, true}) {
        Frame shown;
        FrameSettings settings = Scrolling();
        if (!scrollRegion) settings.Strings.ScrollMargins = {};
        RenderFrame(shown, settings, ViewerLike(Viewer, 40).data(), Hidden());
        std::string down = RenderFrame(shown, settings, ViewerLike(Viewer, 41).data(), Hidden());
        std::string up = RenderFrame(shown, settings, ViewerLike(Viewer, 40).data(), Hidden());
        EXPECT_EQ(Count(down, "\x1b[4;22r"), scrollRegion ? 1 : 0) << down;
        EXPECT_EQ(MarginsSet(up), 0) << up;
        EXPECT_EQ(Scrolls(down), scrollRegion) << down;
        EXPECT_EQ(Scrolls(up), scrollRegion) << up;
        bytes[scrollRegion][0] = down.size();
        bytes[scrollRegion][1] = up.size();
    }
    RecordProperty("DownBytes", std::to_string(bytes[0][0]) + " -> " + std::to_string(bytes[1][0]));
    RecordProperty("UpBytes", std::to_string(bytes[0][1]) + " -> " + std::to_string(bytes[1][1]));
    for (int key = 0; key < 2; ++key) {
        EXPECT_LT(bytes[1][key], 250u);
        EXPECT_LT(bytes[1][key] * 4, bytes[0][key]);
    }
}

// Changes that are no shift of rows go out as cells, however much of the screen they touch.
TEST(FrameWriter, ChangesThatAreNoShiftSendNoScroll)
{
    Screen uniform = Filled(Word('=', 0x1F));
    Screen oneCell = ViewerLike(Viewer, 40);
    oneCell[10 * 80 + 5] = Word('#', 0x4F);
    Screen newPage = ViewerLike(Viewer, 40 + 19);
    struct {
        const char* Name;
        Screen Before, After;
    } cases[] = {
        {"one cell", ViewerLike(Viewer, 40), oneCell},
        {"a new page", ViewerLike(Viewer, 40), newPage},
        {"equal rows, one cell", uniform,
         [&] {
             Screen s = uniform;
             s[12 * 80] = Word('#', 0x1F);
             return s;
         }()},
    };
    for (const auto& c : cases) {
        Frame shown;
        RenderFrame(shown, Scrolling(), c.Before.data(), Hidden());
        std::string out = RenderFrame(shown, Scrolling(), c.After.data(), Hidden());
        EXPECT_FALSE(Scrolls(out)) << c.Name << ": " << out;
    }
}

// The screen in the middle of a larger terminal, with black cells around it.
void Centre(FrameSettings& settings)
{
    settings.Columns = 96;
    settings.Rows = 31;
    settings.Left = (settings.Columns - ScreenColumns) / 2;
    settings.Top = (settings.Rows - ScreenRows) / 2;
}

// The terminal's screen compared cell by cell with the screen a full redraw of the
// frame gives. A cell the terminal cleared holds no character, one written with a space
// holds the space. Where the terminal's blank is not ours, every cell of the screen
// must have been written, as a redraw writes them.
void ExpectSameAsRedrawn(Emulator& terminal, const FrameSettings& settings, const Screen& video,
                         const CursorState& cursor, const std::string& step)
{
    Emulator redrawn(settings);
    Frame fresh;
    redrawn.Feed(RenderFrame(fresh, settings, video.data(), cursor));
    VTermPos at = terminal.CursorPosition(), expected = redrawn.CursorPosition();
    ASSERT_TRUE(!cursor.Visible || (at.row == expected.row && at.col == expected.col)) << step << ": cursor";
    auto glyph = [&](const VTermScreenCell& cell) {
        return cell.chars[0] == 0 && settings.BackColourErase ? U' ' : cell.chars[0];
    };
    auto same = [&](VTermScreenCell& a, VTermScreenCell& b) {
        return glyph(a) == glyph(b) && vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg) &&
               a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
               a.attrs.reverse == b.attrs.reverse;
    };
    for (int r = 0; r < settings.Rows; ++r) {
        for (int c = 0; c < settings.Columns; ++c) {
            VTermScreenCell a = terminal.Cell(r, c), b = redrawn.Cell(r, c);
            ASSERT_TRUE(same(a, b)) << step << ": terminal cell " << r << "," << c;
        }
    }
}

// The terminal's screen after frames sent one after the other, compared with a redraw:
// whatever the writer chose to send, the terminal must show the same.
class ScrollInEmulator : public ::testing::TestWithParam<std::tuple<ColourMode, bool, bool>> {
protected:
    void SetUp() override
    {
        settings = Scrolling(std::get<0>(GetParam()));
        settings.BackColourErase = std::get<1>(GetParam());
        if (std::get<2>(GetParam())) Centre(settings);
        terminal = std::make_unique<Emulator>(settings);
    }

    // Sends the screen to the terminal; true when it went out with a scroll.
    bool Send(const Screen& video)
    {
        std::string out = RenderFrame(shown, settings, video.data(), cursor);
        terminal->Feed(out);
        return Scrolls(out);
    }

    void ExpectSameAsRedraw(const Screen& video, const std::string& step)
    {
        ExpectSameAsRedrawn(*terminal, settings, video, cursor, step);
        if (HasFatalFailure()) return;
        ASSERT_EQ(RenderFrame(shown, settings, video.data(), cursor), "") << step;
    }

    FrameSettings settings;
    Frame shown;
    std::unique_ptr<Emulator> terminal;
    CursorState cursor{ScreenRows - 1, 5, true};
};

TEST_P(ScrollInEmulator, ScrolledBandsShowTheSameAsARedraw)
{
    const Layout bands[] = {{3, 21}, {0, 24}, {0, 1}, {23, 24}, {10, 14}};
    for (const Layout& band : bands) {
        std::string name = "band " + std::to_string(band.BandTop) + "-" + std::to_string(band.BandBottom);
        int first = 100;
        Screen video = ViewerLike(band, first);
        Send(video);
        // Down three lines, up five, down one: each a scroll with the thumb moving too.
        for (int step : {1, 1, 1, -1, -1, -1, -1, -1, 1}) {
            first += step;
            video = ViewerLike(band, first);
            std::string at = name + ", line " + std::to_string(first);
            // Without bce a scroll would bring in default colours beside a centred screen.
            EXPECT_EQ(Send(video), settings.BackColourErase || !std::get<2>(GetParam())) << at;
            ExpectSameAsRedraw(video, at);
            if (HasFatalFailure()) return;
        }
    }
}

// A terminal whose erase keeps its own (here white) background: every cell around
// the centred screen must still end up black, because the writer paints it.
TEST(FrameWriter, WithoutBceTheCellsAroundTheScreenArePaintedBlack)
{
    constexpr int Rows = 29, Columns = 90;
    FrameSettings settings = Xterm16();
    settings.Left = 5;
    settings.Top = 2;
    settings.Columns = Columns;
    settings.Rows = Rows;
    settings.BackColourErase = false;
    Frame shown;
    Screen video = Filled(Word('x', 0x1E));
    std::string out = RenderFrame(shown, settings, video.data(), Hidden());
    const std::string erase = "\x1b[2J";
    ASSERT_NE(out.find(erase), std::string::npos);
    out.erase(out.find(erase), erase.size());

    VTerm* vt = vterm_new(Rows, Columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    VTermColor white, black;
    vterm_color_rgb(&white, 255, 255, 255);
    vterm_color_rgb(&black, 0, 0, 0);
    vterm_state_set_default_colors(vterm_obtain_state(vt), &black, &white);
    vterm_screen_reset(screen, 1);
    out = settings.Strings.AutoWrapOff + out;
    vterm_input_write(vt, out.data(), out.size());
    int defaultColoured = 0;
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            bool inside = row >= 2 && row < 2 + ScreenRows && column >= 5 && column < 5 + ScreenColumns;
            if (inside) continue;
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
            defaultColoured += VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 1 : 0;
        }
    vterm_free(vt);
    EXPECT_EQ(defaultColoured, 0);
}

constexpr ColourMode AllModes[] = {ColourMode::Monochrome, ColourMode::Ansi8, ColourMode::Ansi16,
                                   ColourMode::TrueColour};

std::string TerminalName(const ::testing::TestParamInfo<std::tuple<ColourMode, bool, bool>>& info)
{
    auto [mode, backColourErase, centred] = info.param;
    return std::string(ModeName(mode)) + (backColourErase ? "_Bce" : "_NoBce") + (centred ? "_Centred" : "_Exact");
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScrollInEmulator,
                         ::testing::Combine(::testing::ValuesIn(AllModes), ::testing::Bool(), ::testing::Bool()),
                         TerminalName);

FrameSettings Xterm(ColourMode colours, bool backColourErase, bool centred)
{
    FrameSettings settings = testing_support::XtermSettings(colours);
    settings.BackColourErase = backColourErase;
    if (centred) Centre(settings);
    return settings;
}

// Attributes named by a letter in the tables of rows.
uint8_t Lettered(char letter)
{
    switch (letter) {
    case 'w': return 0x1F;  // white on blue
    case 'y': return 0x1E;  // yellow on blue: only the foreground differs from 'w'
    case 'r': return 0x4E;  // yellow on red
    case 'k': return 0x00;  // black, as around a centred screen
    }
    ADD_FAILURE() << "no attribute named " << letter;
    return 0;
}

// Row 5 of a screen of white-on-blue blanks: the text with one attribute letter per
// character, the last letter going on over the rest of the row, which is blank.
Screen WithRow(std::string_view text, std::string_view attrs)
{
    Screen s = Filled(Word(' ', 0x1F));
    for (int c = 0; c < ScreenColumns; ++c) {
        auto ch = static_cast<uint8_t>(c < static_cast<int>(text.size()) ? text[c] : ' ');
        s[5 * ScreenColumns + c] = Word(ch, Lettered(attrs[std::min<size_t>(c, attrs.size() - 1)]));
    }
    return s;
}

struct RowCase {
    const char* Name;
    std::string BeforeText, BeforeAttrs, AfterText, AfterAttrs;
    bool Bce, Centred;
    std::string Expected;
};

class RowChoices : public ::testing::TestWithParam<RowCase> {};

// The bytes for one changed row, and that they bring the terminal to the new screen.
TEST_P(RowChoices, AreTheCheapestThatShowTheRow)
{
    const RowCase& c = GetParam();
    FrameSettings settings = Xterm(ColourMode::Ansi16, c.Bce, c.Centred);
    Screen before = WithRow(c.BeforeText, c.BeforeAttrs), after = WithRow(c.AfterText, c.AfterAttrs);
    Frame shown = ShowingOnly(before, settings);
    std::string out = RenderFrame(shown, settings, after.data(), Hidden());
    EXPECT_EQ(out, c.Expected);

    Emulator terminal(settings);
    Frame first;
    terminal.Feed(RenderFrame(first, settings, before.data(), Hidden()) +
                  SgrFor(0x1F, settings.Colours, settings.Strings));
    terminal.Feed(out);
    ExpectSameAsRedrawn(terminal, settings, after, Hidden(), c.Name);
}

const std::string Xs(40, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rows, RowChoices,
    ::testing::Values(
        RowCase{"OneUnchangedCellIsRewritten", "xxxxxxxxxxxxxxxxxxxx", "w", "xxxxxxxxxxAxBxxxxxxx", "w", true, false,
                "\x1b[6;11HAxB"},
        RowCase{"ThreeUnchangedCellsAreRewritten", "xxxxxxxxxxxxxxxxxxxx", "w", "xxxxxxxxxxAxxxBxxxxx", "w", true,
                false, "\x1b[6;11HAxxxB"},
        RowCase{"EightUnchangedCellsAreMovedOver", "xxxxxxxxxxxxxxxxxxxx", "w", "xxxxxxxxxxAxxxxxxxxB", "w", true,
                false, "\x1b[6;11HA\x1b[8CB"},
        RowCase{"TwentyUnchangedCellsAreMovedOver", Xs, "w", "xxxxxxxxxxAxxxxxxxxxxxxxxxxxxxxBxxxxxxxx", "w", true,
                false, "\x1b[6;11HA\x1b[20CB"},
        // Rewriting the one cell would need its SGR and the way back.
        RowCase{"AnotherAttributeInsideTheRunIsMovedOver", "xxxxxxxxxxxyxxxxxxxx", "wwwwwwwwwwwrw",
                "xxxxxxxxxxAyBxxxxxxx", "wwwwwwwwwwwrw", true, false, "\x1b[6;11HA\x1b[CB"},
        RowCase{"AttributeOfTheNextChangeIsSentOnce", "xxxxxxxxxxxxxxxxxxxx", "w", "xxxxxxxxxxAxxBxxxxxx",
                "wwwwwwwwwwwwwrw", true, false, "\x1b[6;11HAxx\x1b[93m\x1b[41mB"},
        RowCase{"OnlyTheForegroundThatChangesIsSent", "xxxxxxxxxxxxxxxxxxxx", "w", "xxxxxxxxxxAxxxxxxxxx",
                "wwwwwwwwwwyw", true, false, "\x1b[6;11H\x1b[93mA"},
        RowCase{"TrailingBlanksWithBceEraseTheLine", Xs, "w", "xxxxx", "w", true, false, "\x1b[6;6H\x1b[K"},
        // Repeated: the terminal has rep.
        RowCase{"TrailingBlanksWithoutBceAreSpaces", Xs, "w", "xxxxx", "w", false, false, "\x1b[6;6H \x1b[34b"},
        RowCase{"BlanksBeforeAnUnchangedCellAreErasedAsCells", Xs + std::string(39, ' ') + "|", "w",
                "xxxxx" + std::string(74, ' ') + "|", "w", true, false, "\x1b[6;6H\x1b[74X"},
        RowCase{"OneBlankIsASpace", "xxxxxxxxxx", "w", "xxxxx xxxx", "w", true, false, "\x1b[6;6H "},
        // Beside a centred screen an erase to the line's end would colour the black cells.
        RowCase{"BlanksBesideACentredScreenAreErasedAsCells", Xs, "w", "xxxxx", "w", true, true, "\x1b[9;14H\x1b[75X"},
        RowCase{"BlackBlanksBesideACentredScreenEraseTheLine", Xs, "w", "xxxxx", "wwwwwk", true, true,
                "\x1b[9;14H\x1b[30m\x1b[40m\x1b[K"}),
    testing_support::CaseName());

struct MotionCase {
    const char* Name;
    int FromRow, FromColumn;  // terminal cell of the cursor, -1 unknown
    int Row, Column;          // screen cell that changes
    bool Centred;
    std::string Expected;
};

class Motions : public ::testing::TestWithParam<MotionCase> {};

TEST_P(Motions, AreTheShortestTheTerminalOffers)
{
    const MotionCase& c = GetParam();
    FrameSettings settings = Xterm(ColourMode::Ansi16, true, c.Centred);
    Screen before = Filled(Word(' ', 0x1F)), after = before;
    after[c.Row * ScreenColumns + c.Column] = Word('A', 0x1F);
    Frame shown = ShowingOnly(before, settings);
    shown.CursorRow = c.FromRow;
    shown.CursorColumn = c.FromColumn;
    EXPECT_EQ(RenderFrame(shown, settings, after.data(), Hidden()), c.Expected + "A");
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, Motions,
    ::testing::Values(MotionCase{"RightOnTheRow", 5, 30, 5, 40, false, "\x1b[10C"},
                      MotionCase{"TwoBack", 5, 30, 5, 28, false, "\b\b"},
                      // Two blanks rewritten after the carriage return are shorter than any move.
                      MotionCase{"NearTheLeftEdge", 5, 30, 5, 2, false, "\r  "},
                      MotionCase{"ColumnAfterTheLastColumn", 5, -1, 5, 40, false, "\x1b[41G"},
                      MotionCase{"StartOfTheNextRowAfterTheLastColumn", 5, -1, 6, 0, false, "\r\n"},
                      MotionCase{"FourRowsDown", 5, 30, 9, 30, false, "\n\n\n\n"},
                      MotionCase{"TenRowsDown", 5, 30, 15, 30, false, "\x1b[10B"},
                      MotionCase{"OneRowUp", 5, 30, 4, 30, false, "\x1b[A"},
                      // Six bytes, where the absolute move \x1b[4;16H takes seven.
                      MotionCase{"LineDownThenRight", 2, 3, 3, 15, false, "\n\x1b[12C"},
                      MotionCase{"FarAway", 5, 30, 20, 60, false, "\x1b[21;61H"},
                      // The row alone and a carriage return are shorter than cup's "\x1b[21;1H".
                      MotionCase{"FromNowhere", -1, -1, 20, 0, false, "\r\x1b[21d"},
                      MotionCase{"StartOfTheNextRowOfACentredScreen", 8, -1, 6, 0, true, "\n\x1b[9G"}),
    testing_support::CaseName());

struct FocusCase {
    const char* Name;
    int FromRow, FromColumn;        // terminal cell of the cursor before the frame
    bool WasShown;                  // the terminal's cursor was visible
    int ChangedRow, ChangedColumn;  // screen cell written in the frame, -1 none
    CursorState Cursor;
    bool Centred;
    std::string Expected;
};

class FocusMoves : public ::testing::TestWithParam<FocusCase> {};

// The hidden cursor ends each frame on the focus, with the shortest move, and only
// when it is not there already.
TEST_P(FocusMoves, LeaveTheHiddenCursorOnTheFocus)
{
    const FocusCase& c = GetParam();
    FrameSettings settings = Xterm(ColourMode::Ansi16, true, c.Centred);
    Screen before = Filled(Word(' ', 0x1F)), after = before;
    if (c.ChangedRow >= 0) after[c.ChangedRow * ScreenColumns + c.ChangedColumn] = Word('A', 0x1F);
    Frame shown = ShowingOnly(before, settings);
    shown.CursorRow = c.FromRow;
    shown.CursorColumn = c.FromColumn;
    shown.CursorShown = c.WasShown ? 1 : 0;
    EXPECT_EQ(RenderFrame(shown, settings, after.data(), c.Cursor), c.Expected);
    EXPECT_EQ(RenderFrame(shown, settings, after.data(), c.Cursor), "");
}

CursorState HiddenOn(int row, int column)
{
    CursorState cursor;
    cursor.FocusRow = row;
    cursor.FocusColumn = column;
    return cursor;
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, FocusMoves,
    ::testing::Values(
        FocusCase{"FromTheBottomRightToTheFocus", 24, 79, false, -1, -1, HiddenOn(13, 34), false, "\x1b[14;35H"},
        FocusCase{"OnTheFocusAlreadySendsNothing", 13, 34, false, -1, -1, HiddenOn(13, 34), false, ""},
        // After the write the cursor is seven cells right of the focus.
        FocusCase{"BackToTheFocusAfterAWrite", 13, 34, false, 13, 40, HiddenOn(13, 34), false, "\x1b[6CA\x1b[7D"},
        FocusCase{"OneRowUpToTheNextEntry", 13, 34, false, -1, -1, HiddenOn(12, 34), false, "\x1b[A"},
        FocusCase{"TheFocusOfACentredScreen", 0, 0, false, -1, -1, HiddenOn(3, 1), true, "\x1b[7;10H"},
        FocusCase{"WithoutAFocusTheCursorStaysWhereTheWritingLeftIt", 13, 34, false, 13, 40, CursorState{}, false,
                  "\x1b[6CA"},
        FocusCase{"AShownCursorGoesToItsOwnCell", 13, 34, true, -1, -1,
                  [] {
                      CursorState shownCursor = HiddenOn(3, 1);
                      shownCursor.Row = 13;
                      shownCursor.Column = 40;
                      shownCursor.Visible = true;
                      return shownCursor;
                  }(),
                  false, "\x1b[6C"},
        // Hidden first, so that the move does not show.
        FocusCase{"AShownCursorIsHiddenBeforeItMoves", 13, 34, true, -1, -1, HiddenOn(3, 1), false,
                  "\x1b[?25l\x1b[4;2H"}),
    testing_support::CaseName());

// Random screens made like the shell's: runs of text and of blanks in a few attributes.
struct Scenery {
    std::mt19937 Random;
    std::vector<uint8_t> Palette;
};

int Below(Scenery& s, int n) { return static_cast<int>(s.Random() % static_cast<unsigned>(n)); }

uint8_t AnyAttr(Scenery& s) { return s.Palette[Below(s, static_cast<int>(s.Palette.size()))]; }

uint8_t AnyCharacter(Scenery& s)
{
    int kind = Below(s, 20);
    if (kind < 9) return ' ';
    if (kind < 18) return static_cast<uint8_t>('a' + Below(s, 26));
    if (kind < 19) return 0x00;
    return static_cast<uint8_t>(Below(s, 256));
}

void AnyRow(Scenery& s, uint16_t* row)
{
    for (int c = 0; c < ScreenColumns;) {
        int length = std::min(1 + Below(s, 24), ScreenColumns - c);
        uint8_t attr = AnyAttr(s);
        bool blanks = Below(s, 3) == 0;
        for (int i = 0; i < length; ++i, ++c) row[c] = Word(blanks ? ' ' : AnyCharacter(s), attr);
    }
}

void NewPalette(Scenery& s)
{
    s.Palette = {0x00, 0x07};
    for (int i = 0; i < 4; ++i) s.Palette.push_back(static_cast<uint8_t>(Below(s, 256)));
}

Screen AnyScreen(Scenery& s)
{
    Screen video;
    for (int r = 0; r < ScreenRows; ++r) AnyRow(s, video.data() + r * ScreenColumns);
    return video;
}

// Rows top to bottom move by one row, and a new one comes in; the last columns stay
// where they are half of the time, as a scroll bar beside scrolling text does.
void ShiftBand(Scenery& s, Screen& video, bool up)
{
    int top = Below(s, ScreenRows - 1), bottom = top + 1 + Below(s, ScreenRows - 1 - top);
    int width = Below(s, 2) == 0 ? ScreenColumns : ScreenColumns - 3;
    auto cell = [&](int r, int c) -> uint16_t& { return video[r * ScreenColumns + c]; };
    std::array<uint16_t, ScreenColumns> incoming;
    AnyRow(s, incoming.data());
    for (int c = 0; c < width; ++c) {
        if (up) {
            for (int r = top; r < bottom; ++r) cell(r, c) = cell(r + 1, c);
            cell(bottom, c) = incoming[c];
        } else {
            for (int r = bottom; r > top; --r) cell(r, c) = cell(r - 1, c);
            cell(top, c) = incoming[c];
        }
    }
}

void Change(Scenery& s, Screen& video, CursorState& cursor)
{
    int row = Below(s, ScreenRows), column = Below(s, ScreenColumns);
    uint16_t* cells = video.data() + row * ScreenColumns;
    switch (Below(s, 8)) {
    case 0:
        for (int n = 1 + Below(s, 12); n > 0; --n) video[Below(s, ScreenCells)] = Word(AnyCharacter(s), AnyAttr(s));
        break;
    case 1:
        std::fill(cells + column, cells + std::min(ScreenColumns, column + 1 + Below(s, 40)), Word(' ', AnyAttr(s)));
        break;
    case 2: std::fill(cells + column, cells + ScreenColumns, Word(' ', AnyAttr(s))); break;
    case 3: ShiftBand(s, video, true); break;
    case 4: ShiftBand(s, video, false); break;
    case 5: AnyRow(s, cells); break;
    case 6:
        NewPalette(s);
        if (Below(s, 3) == 0) video = AnyScreen(s);
        break;
    default: break;
    }
    if (Below(s, 4) == 0) cursor = CursorState{Below(s, ScreenRows), Below(s, ScreenColumns), Below(s, 2) == 0};
    if (Below(s, 3) == 0) {
        cursor.FocusRow = Below(s, ScreenRows);
        cursor.FocusColumn = Below(s, ScreenColumns);
    }
}

int AnsiIndexOf(int pc) { return AnsiIndex(pc & 7) + (pc & 8); }

VTermColor PcRgb(int pc)
{
    int bright = pc & 8 ? 0x55 : 0;
    auto level = [&](int bit) { return static_cast<uint8_t>((pc & bit ? 0xAA : 0) + bright); };
    VTermColor colour;
    vterm_color_rgb(&colour, level(4), pc == 6 ? 0x55 : level(2), level(1));
    return colour;
}

// Whether the cell shows the attribute as the writer's colour mode renders it.
bool ShowsAttribute(VTermScreen* screen, VTermScreenCell cell, uint8_t attr, ColourMode mode)
{
    int fg = attr & 0x0F, bg = attr >> 4 & 0x0F;
    switch (mode) {
    case ColourMode::Monochrome: {
        bool invisible = (attr & 0x77) == 0;
        return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
               cell.attrs.bold == (!invisible && (attr & 0x08) != 0) &&
               cell.attrs.reverse == ((fg & 7) == 0 && (bg & 7) == 7) &&
               (cell.attrs.underline != 0) == ((fg & 7) == 1 && (bg & 7) == 0);
    }
    case ColourMode::Ansi8:
        return VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == AnsiIndex(fg & 7) &&
               VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == AnsiIndex(bg & 7) &&
               cell.attrs.bold == ((fg & 8) != 0);
    case ColourMode::Ansi16:
        return VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == AnsiIndexOf(fg) &&
               VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == AnsiIndexOf(bg) && !cell.attrs.bold;
    case ColourMode::TrueColour: {
        VTermColor wantFg = PcRgb(fg), wantBg = PcRgb(bg);
        vterm_screen_convert_color_to_rgb(screen, &cell.fg);
        vterm_screen_convert_color_to_rgb(screen, &cell.bg);
        return vterm_color_is_equal(&cell.fg, &wantFg) && vterm_color_is_equal(&cell.bg, &wantBg);
    }
    }
    return false;
}

// Every terminal cell shows the screen's cell, or around the screen a black blank; a
// cell may be one the terminal erased only where its erase takes our colours.
void ExpectShows(Emulator& terminal, const FrameSettings& settings, const Screen& video, const CursorState& cursor,
                 const std::string& step)
{
    for (int r = 0; r < settings.Rows; ++r) {
        for (int c = 0; c < settings.Columns; ++c) {
            int row = r - settings.Top, column = c - settings.Left;
            bool inside = row >= 0 && row < ScreenRows && column >= 0 && column < ScreenColumns;
            uint16_t word = inside ? video[row * ScreenColumns + column] : Word(' ', 0x00);
            auto ch = static_cast<uint8_t>(word), attr = static_cast<uint8_t>(word >> 8);
            bool invisible = settings.Colours == ColourMode::Monochrome && (attr & 0x77) == 0;
            char32_t glyph = invisible ? U' ' : Cp437ToUnicode(ch);
            VTermScreenCell cell = terminal.Cell(r, c);
            bool erased = cell.chars[0] == 0 && settings.BackColourErase && glyph == U' ';
            ASSERT_TRUE(cell.chars[0] == glyph || erased) << step << ": glyph at terminal cell " << r << "," << c;
            ASSERT_TRUE(ShowsAttribute(terminal.screen, cell, attr, settings.Colours))
                << step << ": colours at terminal cell " << r << "," << c;
        }
    }
    bool focused = !cursor.Visible && cursor.FocusRow >= 0;
    if (!cursor.Visible && !focused) return;
    VTermPos at = terminal.CursorPosition();
    ASSERT_EQ(at.row, settings.Top + (focused ? cursor.FocusRow : cursor.Row)) << step;
    ASSERT_EQ(at.col, settings.Left + (focused ? cursor.FocusColumn : cursor.Column)) << step;
}

class RandomFrames : public ::testing::TestWithParam<std::tuple<ColourMode, bool, bool>> {};

// Frame after frame of random changes, scrolls among them: after each the terminal
// shows exactly the screen, and the frame sent again costs nothing.
TEST_P(RandomFrames, LeaveTheTerminalShowingTheScreen)
{
    auto [mode, backColourErase, centred] = GetParam();
    FrameSettings settings = Xterm(mode, backColourErase, centred);
    Scenery scenery{std::mt19937(20250611u + static_cast<unsigned>(mode) * 4 + backColourErase * 2 + centred), {}};
    NewPalette(scenery);
    Screen video = AnyScreen(scenery);
    CursorState cursor{};
    Emulator terminal(settings);
    Frame shown;
    for (int frame = 0; frame < 250; ++frame) {
        terminal.Feed(RenderFrame(shown, settings, video.data(), cursor));
        std::string step = "frame " + std::to_string(frame);
        ExpectShows(terminal, settings, video, cursor, step);
        if (HasFatalFailure()) return;
        ASSERT_EQ(RenderFrame(shown, settings, video.data(), cursor), "") << step;
        Change(scenery, video, cursor);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RandomFrames,
                         ::testing::Combine(::testing::ValuesIn(AllModes), ::testing::Bool(), ::testing::Bool()),
                         TerminalName);

}  // namespace

void platform::terminal::PrintTo(ColourMode mode, std::ostream* os) { *os << ModeName(mode); }
