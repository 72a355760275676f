// Lines drawn with the terminal's alternate character set where the locale is not
// UTF-8: which glyphs go out in it, what they cost the row planner, and that the
// terminal, played by libvterm, shows real lines while the set is never left on.

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_strings.h"
#include "tests/support/line_set.h"
#include "tests/support/named_case.h"
#include "tests/terminal/emulator.h"
#include "tests/terminal/frames.h"
#include "tests/terminal/xterm_strings.h"

namespace {

using namespace platform::terminal;
using platform::ScreenCells, platform::ScreenColumns, platform::ScreenRows;
using testing_support::Emulator, testing_support::PrintTo, testing_support::Screen, testing_support::ShowingOnly;
using testing_support::Word;

// The acsc strings of Debian's entries: xterm's has no arrows and no block, the Linux
// console's has both, rxvt's draws the arrows with other letters.
constexpr std::string_view XtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr std::string_view LinuxAcsc = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr std::string_view RxvtAcsc = "+C,D-A.B0E``aaffgghFiGjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// How a terminal switches to its alternate set: xterm designates it as G0 and its sgr0
// and sgr switch back; the VT100, the Linux console and GNU screen shift to G1, which
// enacs makes the line set, and their sgr0 shifts back; xterm-mono shifts and its
// sgr0 leaves the set as it is. None: an entry without an alternate set.
enum class LineKind { Xterm, Shifted, ShiftedMono, Rxvt, None };

const char* KindName(LineKind kind)
{
    static constexpr const char* Names[] = {"Xterm", "Shifted", "ShiftedMono", "Rxvt", "None"};
    return Names[static_cast<int>(kind)];
}

// sgr0 and each attribute combination's string as the entry makes them, with `tail`
// after the SGR.
void AttributeStrings(TerminalStrings& t, const std::string& tail)
{
    t.AttributesOff = "\x1b[m" + tail;
    for (int modes = 0; modes < 8; ++modes)
        t.Attributes[static_cast<size_t>(modes)] = std::string("\x1b[0") + (modes & AttributeBold ? ";1" : "") +
                                                   (modes & AttributeUnderline ? ";4" : "") +
                                                   (modes & AttributeReverse ? ";7" : "") + "m" + tail;
}

FrameSettings LineTerminal(LineKind kind, ColourMode colours, bool utf8 = false)
{
    FrameSettings settings = testing_support::XtermSettings(colours);
    settings.Utf8 = utf8;
    TerminalStrings& t = settings.Strings;
    switch (kind) {
    case LineKind::Xterm:
    case LineKind::Rxvt:
        t.LineSetOn = "\x1b(0";
        t.LineSetOff = "\x1b(B";
        t.LineChars = LineCharsOf(kind == LineKind::Xterm ? XtermAcsc : RxvtAcsc);
        break;
    case LineKind::Shifted:
    case LineKind::ShiftedMono:
        AttributeStrings(t, kind == LineKind::Shifted ? "\x0f" : "");
        t.LineSetEnable = "\x1b)0";
        t.LineSetOn = "\x0e";
        t.LineSetOff = "\x0f";
        t.LineChars = LineCharsOf(kind == LineKind::Shifted ? LinuxAcsc : XtermAcsc);
        break;
    case LineKind::None:
        t.LineSetOn.clear();
        t.LineSetOff.clear();
        t.LineChars = {};
        break;
    }
    return settings;
}

struct GlyphCase {
    const char* Name;
    LineKind Kind;
    bool Utf8;
    uint8_t Char, Attr;
    std::string Bytes;
    bool InLineSet;
};

class LineGlyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(LineGlyphs, AreTheAlternateSetsCharactersOrTheUsualGlyphs)
{
    const GlyphCase& c = GetParam();
    FrameSettings settings = LineTerminal(c.Kind, ColourMode::Monochrome, c.Utf8);
    EXPECT_EQ(GlyphOf(c.Char, c.Attr, settings), c.Bytes);
    EXPECT_EQ(LineCharOf(c.Char, c.Attr, settings) != 0, c.InLineSet);
}

INSTANTIATE_TEST_SUITE_P(
    CodePage437, LineGlyphs,
    ::testing::Values(GlyphCase{"SingleLine", LineKind::Xterm, false, 0xC4, 0x07, "q", true},
                      GlyphCase{"SingleCorner", LineKind::Xterm, false, 0xDA, 0x07, "l", true},
                      GlyphCase{"SingleTee", LineKind::Xterm, false, 0xC3, 0x07, "t", true},
                      GlyphCase{"Cross", LineKind::Xterm, false, 0xC5, 0x07, "n", true},
                      GlyphCase{"DoubleLineAsSingle", LineKind::Xterm, false, 0xCD, 0x07, "q", true},
                      GlyphCase{"DoubleUprightAsSingle", LineKind::Xterm, false, 0xBA, 0x07, "x", true},
                      GlyphCase{"DoubleCornerAsSingle", LineKind::Xterm, false, 0xBC, 0x07, "j", true},
                      GlyphCase{"MixedTeeAsSingle", LineKind::Xterm, false, 0xC7, 0x07, "t", true},
                      GlyphCase{"DarkShadeAsCheckerBoard", LineKind::Xterm, false, 0xB2, 0x07, "a", true},
                      GlyphCase{"LightShadeAsCheckerBoard", LineKind::Xterm, false, 0xB0, 0x07, "a", true},
                      GlyphCase{"BlockWhereTheEntryHasNone", LineKind::Xterm, false, 0xDB, 0x07, "#", false},
                      GlyphCase{"BlockOfTheLinuxConsole", LineKind::Shifted, false, 0xDB, 0x07, "0", true},
                      GlyphCase{"HalfBlockHasNoLine", LineKind::Shifted, false, 0xDC, 0x07, "#", false},
                      GlyphCase{"TriangleWhereTheEntryHasNoArrows", LineKind::Xterm, false, 0x1E, 0x07, "^", false},
                      GlyphCase{"TriangleAsTheArrowUp", LineKind::Shifted, false, 0x1E, 0x07, "-", true},
                      GlyphCase{"ArrowDown", LineKind::Shifted, false, 0x19, 0x07, ".", true},
                      GlyphCase{"ArrowRightInTheEntrysLetter", LineKind::Rxvt, false, 0x1A, 0x07, "C", true},
                      GlyphCase{"ArrowLeftInTheEntrysLetter", LineKind::Rxvt, false, 0x11, 0x07, "D", true},
                      GlyphCase{"TheLetterQIsALetter", LineKind::Xterm, false, 'q', 0x07, "q", false},
                      GlyphCase{"AccentedLetterKeepsItsStandIn", LineKind::Xterm, false, 0x82, 0x07, "e", false},
                      GlyphCase{"InvisibleOnMonochromeIsABlank", LineKind::Xterm, false, 0xC4, 0x00, " ", false},
                      GlyphCase{"NoAlternateSetSingleLine", LineKind::None, false, 0xC4, 0x07, "-", false},
                      GlyphCase{"NoAlternateSetDoubleLine", LineKind::None, false, 0xCD, 0x07, "=", false},
                      GlyphCase{"NoAlternateSetCorner", LineKind::None, false, 0xC9, 0x07, "+", false},
                      GlyphCase{"Utf8SingleLine", LineKind::Xterm, true, 0xC4, 0x07, "\u2500", false},
                      GlyphCase{"Utf8DoubleCorner", LineKind::Xterm, true, 0xC9, 0x07, "\u2554", false},
                      GlyphCase{"Utf8Arrow", LineKind::Shifted, true, 0x1E, 0x07, "\u25B2", false}),
    testing_support::CaseName());

TEST(LineChars, TakeOnlyPrintablePairsOfTheEntry)
{
    std::array<char, 128> chars = LineCharsOf("qqx\x01l kj");
    EXPECT_EQ(chars['q'], 'q');
    EXPECT_EQ(chars['x'], 0);  // drawn as a control
    EXPECT_EQ(chars['l'], 0);  // drawn as a blank
    EXPECT_EQ(chars['k'], 'j');
    EXPECT_EQ(LineCharsOf("q")['q'], 0);  // a name without its character
}

// Row 5 of white-on-blue blanks holding the characters; the terminal shows the first
// screen, the cursor at the row's start, white on blue set, the alternate set off.
Screen WithRow(const std::vector<uint8_t>& chars)
{
    Screen s;
    s.fill(Word(' ', 0x1F));
    for (size_t c = 0; c < chars.size(); ++c) s[5 * ScreenColumns + c] = Word(chars[c], 0x1F);
    return s;
}

std::vector<uint8_t> Cells(uint8_t ch, int count) { return std::vector<uint8_t>(static_cast<size_t>(count), ch); }

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RowCase {
    const char* Name;
    std::vector<uint8_t> Before, After;
    std::string Expected;
};

class LineRows : public ::testing::TestWithParam<RowCase> {};

// The switches into the set and out of it count among the row's bytes.
TEST_P(LineRows, AreTheCheapestWithTheSwitchesCounted)
{
    const RowCase& c = GetParam();
    FrameSettings settings = LineTerminal(LineKind::Xterm, ColourMode::Ansi16);
    settings.BackColourErase = true;
    Screen before = WithRow(c.Before), after = WithRow(c.After);
    Frame shown = ShowingOnly(before, settings, Place{5, 0}, 0);
    EXPECT_EQ(RenderFrame(shown, settings, after.data(), CursorState{}), c.Expected);
    EXPECT_EQ(shown.LineSet, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineRows,
    ::testing::Values(
        RowCase{"APanelEdgeIsOneRunInTheSet",
                {},
                Cells(0xC9, 1) + Cells(0xCD, 10) + Cells(0xBB, 1),
                "\x1b(0lqqqqqqqqqqk\x1b(B"},
        // The letters are repeated (rep); the lines, though as long, are written out.
        RowCase{
            "LinesAreNotRepeatedLettersAre", {}, Cells('q', 10) + Cells(0xC4, 10), "q\x1b[9b\x1b(0qqqqqqqqqq\x1b(B"},
        // Rewriting the letter would leave the set and enter it again.
        RowCase{"AnUnchangedLetterBetweenLinesIsMovedOver", {'x', 'A', 'x'}, {0xC4, 'A', 0xC4}, "\x1b(0q\x1b[Cq\x1b(B"},
        RowCase{"ALetterAfterALineIsWrittenWithTheSetOff", {}, {0xC4, 'A'}, "\x1b(0q\x1b(BA"}),
    testing_support::CaseName());

// The line characters of the entry, as a string.
std::string LineCharsIn(const TerminalStrings& t)
{
    std::string chars;
    for (char drawn : t.LineChars)
        if (drawn != 0) chars += drawn;
    return chars;
}

// Characters of the shell's frames and scroll bar, the letters that are the line set's
// own names, and the ASCII stand-ins, with what libvterm shows for each: a line of
// its own set, or, for the block and the arrows that only the Linux console's set has,
// their letters in it.
struct Sample {
    uint8_t Char;
    char32_t OnXterm, OnLinux;
};

constexpr Sample Samples[] = {
    {' ', U' ', U' '},  {0x00, U' ', U' '}, {'q', U'q', U'q'},  {'x', U'x', U'x'},  {'a', U'a', U'a'},
    {'#', U'#', U'#'},  {'-', U'-', U'-'},  {'|', U'|', U'|'},  {0xC4, U'─', U'─'}, {0xCD, U'─', U'─'},
    {0xB3, U'│', U'│'}, {0xBA, U'│', U'│'}, {0xC9, U'┌', U'┌'}, {0xDA, U'┌', U'┌'}, {0xBC, U'┘', U'┘'},
    {0xCE, U'┼', U'┼'}, {0xB1, U'▒', U'▒'}, {0xB2, U'▒', U'▒'}, {0xDB, U'#', U'0'}, {0xDC, U'#', U'#'},
    {0x1E, U'^', U'-'}, {0x1F, U'v', U'.'}, {0x18, U'^', U'-'},
};

struct Scenery {
    std::mt19937 Random;
    int Below(int n) { return static_cast<int>(Random() % static_cast<unsigned>(n)); }
};

// Runs of samples in attributes that differ in colour and in brightness, so that the
// renditions between them reset the attributes on some terminals.
void AnyRow(Scenery& s, uint16_t* row)
{
    constexpr uint8_t Palette[] = {0x07, 0x0F, 0x1F, 0x17, 0x70, 0x00, 0x01, 0x4E};
    for (int c = 0; c < ScreenColumns;) {
        int length = std::min(1 + s.Below(16), ScreenColumns - c);
        uint8_t attr = Palette[s.Below(static_cast<int>(std::size(Palette)))];
        uint8_t ch = Samples[s.Below(static_cast<int>(std::size(Samples)))].Char;
        for (int i = 0; i < length; ++i, ++c) row[c] = Word(ch, attr);
    }
}

char32_t Shown(uint8_t ch, uint8_t attr, LineKind kind, ColourMode colours)
{
    if (colours == ColourMode::Monochrome && (attr & 0x77) == 0) return U' ';
    for (const Sample& sample : Samples)
        if (sample.Char == ch) return kind == LineKind::Shifted ? sample.OnLinux : sample.OnXterm;
    return U'?';
}

class LineFrames : public ::testing::TestWithParam<std::tuple<LineKind, ColourMode, bool>> {};

// Frame after frame of rows of lines, letters and stand-ins, rows changed and moved: the
// terminal shows the lines, every other glyph is written with the set off, each frame
// ends with it off, and the frame sent again costs nothing.
TEST_P(LineFrames, ShowLinesAndEndWithTheSetOff)
{
    auto [kind, colours, backColourErase] = GetParam();
    FrameSettings settings = LineTerminal(kind, colours);
    settings.BackColourErase = backColourErase;
    Scenery scenery{std::mt19937(20250612u + static_cast<unsigned>(kind) * 8 + static_cast<unsigned>(colours) * 2 +
                                 backColourErase)};
    Screen video;
    for (int r = 0; r < ScreenRows; ++r) AnyRow(scenery, video.data() + r * ScreenColumns);
    Emulator terminal(settings);
    testing_support::LineSetState watch;
    const TerminalStrings& t = settings.Strings;
    Frame shown;
    for (int frame = 0; frame < 120; ++frame) {
        std::string out = RenderFrame(shown, settings, video.data(), CursorState{});
        terminal.Feed(out);
        testing_support::FollowLineSet(watch, out, t.LineSetOn, t.LineSetOff, LineCharsIn(t));
        ASSERT_FALSE(watch.On) << "frame " << frame;
        ASSERT_EQ(watch.Stray, "") << "frame " << frame;
        for (int r = 0; r < ScreenRows; ++r) {
            for (int c = 0; c < ScreenColumns; ++c) {
                uint16_t word = video[r * ScreenColumns + c];
                char32_t want = Shown(static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), kind, colours);
                char32_t glyph = terminal.Glyph(r, c);
                ASSERT_TRUE(glyph == want) << "frame " << frame << ", cell " << r << "," << c;
            }
        }
        ASSERT_EQ(RenderFrame(shown, settings, video.data(), CursorState{}), "") << "frame " << frame;
        int row = scenery.Below(ScreenRows);
        if (scenery.Below(3) == 0)
            std::copy_n(video.begin() + ScreenColumns, ScreenCells - ScreenColumns, video.begin());
        AnyRow(scenery, video.data() + row * ScreenColumns);
    }
}

std::string FramesName(const ::testing::TestParamInfo<std::tuple<LineKind, ColourMode, bool>>& info)
{
    static constexpr const char* Modes[] = {"Monochrome", "Ansi8", "Ansi16", "TrueColour"};
    auto [kind, colours, backColourErase] = info.param;
    return std::string(KindName(kind)) + "_" + Modes[static_cast<int>(colours)] + (backColourErase ? "_Bce" : "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineFrames,
                         ::testing::Values(std::make_tuple(LineKind::Xterm, ColourMode::Ansi16, true),
                                           std::make_tuple(LineKind::Xterm, ColourMode::Ansi8, false),
                                           std::make_tuple(LineKind::Xterm, ColourMode::Monochrome, false),
                                           std::make_tuple(LineKind::Shifted, ColourMode::Ansi8, true),
                                           std::make_tuple(LineKind::Shifted, ColourMode::Monochrome, false),
                                           std::make_tuple(LineKind::ShiftedMono, ColourMode::Monochrome, false)),
                         FramesName);

// A terminal whose set may be on when the frame is forgotten (after a suspend, say) has
// it turned off before anything is written.
TEST(LineFrames, AnUnknownSetIsTurnedOffFirst)
{
    FrameSettings settings = LineTerminal(LineKind::ShiftedMono, ColourMode::Monochrome);
    Screen video = WithRow({'A'});
    Frame shown;
    std::string out = RenderFrame(shown, settings, video.data(), CursorState{});
    EXPECT_EQ(out.find('\x0e'), std::string::npos);
    ASSERT_NE(out.find('\x0f'), std::string::npos);
    EXPECT_LT(out.find('\x0f'), out.find('A'));
}

// Where the locale is UTF-8, the entry's set changes nothing.
TEST(LineFrames, Utf8FramesAreThoseOfATerminalWithoutTheSet)
{
    Screen video = WithRow(Cells(0xC9, 1) + Cells(0xCD, 10) + Cells(0xBB, 1) + Cells(0x1E, 1) + Cells(0xB2, 3));
    Frame withSet, without;
    std::string out = RenderFrame(withSet, LineTerminal(LineKind::Xterm, ColourMode::Ansi16, true), video.data(), {});
    EXPECT_EQ(out, RenderFrame(without, LineTerminal(LineKind::None, ColourMode::Ansi16, true), video.data(), {}));
    EXPECT_EQ(out.find("\x1b(0"), std::string::npos);
}

}  // namespace
