// How PC attributes show, and the bytes from one rendition to the next, from the
// terminal's own strings.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/terminal/renditions.h"
#include "tests/support/named_case.h"
#include "tests/terminal/xterm_strings.h"

namespace {

using namespace platform::terminal;
using testing_support::PrintTo;

struct SgrCase {
    const char* Name;
    uint8_t Attr;
    ColourMode Mode;
    const char* Sgr;
};

class Renditions : public ::testing::TestWithParam<SgrCase> {};

// From an unknown rendition: every attribute off, then the attribute's own, in
// explicit colours.
TEST_P(Renditions, ShowTheAttributeInExplicitColours)
{
    EXPECT_EQ(SgrFor(GetParam().Attr, GetParam().Mode, testing_support::XtermStrings()), GetParam().Sgr);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Renditions,
    ::testing::Values(SgrCase{"Ansi16GreyOnBlack", 0x07, ColourMode::Ansi16, "\x1b(B\x1b[m\x1b[37m\x1b[40m"},
                      SgrCase{"Ansi16YellowOnBlue", 0x1E, ColourMode::Ansi16, "\x1b(B\x1b[m\x1b[93m\x1b[44m"},
                      SgrCase{"Ansi16LightRedOnRed", 0x4C, ColourMode::Ansi16, "\x1b(B\x1b[m\x1b[91m\x1b[41m"},
                      SgrCase{"Ansi16BrownOnCyan", 0x36, ColourMode::Ansi16, "\x1b(B\x1b[m\x1b[33m\x1b[46m"},
                      SgrCase{"Ansi16BlackOnBrightWhite", 0xF0, ColourMode::Ansi16, "\x1b(B\x1b[m\x1b[30m\x1b[107m"},
                      SgrCase{"Ansi8YellowAsBoldBrown", 0x1E, ColourMode::Ansi8, "\x1b(B\x1b[0;1m\x1b[33m\x1b[44m"},
                      SgrCase{"Ansi8BrightBackgroundDimmed", 0xC1, ColourMode::Ansi8, "\x1b(B\x1b[m\x1b[34m\x1b[41m"},
                      SgrCase{"TrueColourYellowOnBlue", 0x1E, ColourMode::TrueColour,
                              "\x1b(B\x1b[m\x1b[38;2;255;255;85m\x1b[48;2;0;0;170m"},
                      SgrCase{"TrueColourBrownOnDarkGrey", 0x86, ColourMode::TrueColour,
                              "\x1b(B\x1b[m\x1b[38;2;170;85;0m\x1b[48;2;85;85;85m"},
                      SgrCase{"MonochromeNormal", 0x07, ColourMode::Monochrome, "\x1b(B\x1b[m"},
                      SgrCase{"MonochromeBright", 0x0F, ColourMode::Monochrome, "\x1b(B\x1b[0;1m"},
                      SgrCase{"MonochromeReverse", 0x70, ColourMode::Monochrome, "\x1b(B\x1b[0;7m"},
                      SgrCase{"MonochromeUnderline", 0x01, ColourMode::Monochrome, "\x1b(B\x1b[0;4m"},
                      // sgr is shorter than sgr0 and the attributes' own strings.
                      SgrCase{"MonochromeBrightUnderline", 0x09, ColourMode::Monochrome, "\x1b(B\x1b[0;1;4m"},
                      SgrCase{"MonochromeInvisible", 0x00, ColourMode::Monochrome, "\x1b(B\x1b[m"}),
    testing_support::CaseName());

struct ChangeCase {
    const char* Name;
    uint8_t From, To;
    ColourMode Mode;
    const char* Sgr;
};

class RenditionChanges : public ::testing::TestWithParam<ChangeCase> {};

// Only what changes: a colour alone, an attribute added; an attribute that goes takes
// the reset, and with it both colours again.
TEST_P(RenditionChanges, SendOnlyWhatTheTerminalNeeds)
{
    const ChangeCase& c = GetParam();
    EXPECT_EQ(
        SgrChange(RenditionOf(c.From, c.Mode), RenditionOf(c.To, c.Mode), c.Mode, testing_support::XtermStrings()),
        c.Sgr);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RenditionChanges,
    ::testing::Values(
        ChangeCase{"SameAttribute", 0x1E, 0x1E, ColourMode::Ansi16, ""},
        ChangeCase{"ForegroundAlone", 0x1E, 0x1F, ColourMode::Ansi16, "\x1b[97m"},
        ChangeCase{"BackgroundAlone", 0x1E, 0x4E, ColourMode::Ansi16, "\x1b[41m"},
        ChangeCase{"BothColours", 0x1E, 0x47, ColourMode::Ansi16, "\x1b[37m\x1b[41m"},
        ChangeCase{"Ansi8BoldAdded", 0x17, 0x1F, ColourMode::Ansi8, "\x1b[1m"},
        ChangeCase{"Ansi8BoldAddedAndBackground", 0x17, 0x4F, ColourMode::Ansi8, "\x1b[1m\x1b[41m"},
        ChangeCase{"Ansi8BoldGoesWithAReset", 0x1F, 0x17, ColourMode::Ansi8, "\x1b(B\x1b[m\x1b[37m\x1b[44m"},
        // Two attributes of the monochrome display that look alike: nothing.
        ChangeCase{"MonochromeSameLook", 0x07, 0x17, ColourMode::Monochrome, ""},
        ChangeCase{"MonochromeUnderlineAdded", 0x07, 0x01, ColourMode::Monochrome, "\x1b[4m"},
        ChangeCase{"MonochromeBoldGoes", 0x0F, 0x07, ColourMode::Monochrome, "\x1b(B\x1b[m"},
        ChangeCase{"TrueColourForegroundAlone", 0x1E, 0x1F, ColourMode::TrueColour, "\x1b[38;2;255;255;255m"}),
    testing_support::CaseName());

// A terminal without an attribute's own string (only sgr) gets it from sgr with the
// colours again: adding it alone is not possible.
TEST(RenditionChanges, WithoutTheAttributesOwnStringComeFromSgr)
{
    TerminalStrings t = testing_support::XtermStrings();
    t.BoldOn.clear();
    t.Attributes[AttributeBold] = "\x1b(B\x1b[0;1m";
    EXPECT_EQ(
        SgrChange(RenditionOf(0x17, ColourMode::Ansi8), RenditionOf(0x1F, ColourMode::Ansi8), ColourMode::Ansi8, t),
        "\x1b(B\x1b[0;1m\x1b[37m\x1b[44m");
}

// The terminal's own colour strings are what goes out, whatever their form.
TEST(RenditionChanges, TakeTheTerminalsColourStrings)
{
    TerminalStrings t = testing_support::XtermStrings();
    t.Foreground[12] = "\x1b[38;5;9m";
    EXPECT_EQ(
        SgrChange(RenditionOf(0x1E, ColourMode::Ansi16), RenditionOf(0x1C, ColourMode::Ansi16), ColourMode::Ansi16, t),
        "\x1b[38;5;9m");
}

}  // namespace
