#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/terminal/terminal_caps.h"
#include "tests/support/named_case.h"
#include "tests/terminal/xterm_strings.h"

// Last: it defines macros with short common names.
#include <term.h>

namespace {

using namespace platform::terminal;
using testing_support::PrintTo;

bool Same(const NumberedString& a, const NumberedString& b)
{
    return a.Present == b.Present && a.Before == b.Before && a.After == b.After && a.Offset == b.Offset;
}

void ExpectSameStrings(const TerminalStrings& read, const TerminalStrings& expected)
{
    EXPECT_EQ(read.CarriageReturn, expected.CarriageReturn);
    EXPECT_EQ(read.LineDown, expected.LineDown);
    EXPECT_EQ(read.LineUp, expected.LineUp);
    EXPECT_EQ(read.CellRight, expected.CellRight);
    EXPECT_EQ(read.CellLeft, expected.CellLeft);
    EXPECT_EQ(read.EraseLine, expected.EraseLine);
    const std::pair<const char*, const NumberedString TerminalStrings::*> numbered[] = {
        {"cud", &TerminalStrings::Down},       {"cuu", &TerminalStrings::Up},
        {"cuf", &TerminalStrings::Right},      {"cub", &TerminalStrings::Left},
        {"hpa", &TerminalStrings::ToColumn},   {"vpa", &TerminalStrings::ToRow},
        {"ech", &TerminalStrings::EraseCells}, {"indn", &TerminalStrings::ScrollUp},
        {"rin", &TerminalStrings::ScrollDown},
    };
    for (const auto& [name, field] : numbered) EXPECT_TRUE(Same(read.*field, expected.*field)) << name;
}

struct StringsCase {
    const char* Name;
    const char* Term;
    std::function<TerminalStrings()> Expected;
};

class TerminalStringsRead : public ::testing::TestWithParam<StringsCase> {};

// A variable set (nullptr: removed) until the record goes, then put back.
struct Setting {
    Setting(const char* name, const char* value) : Name(name)
    {
        if (const char* kept = std::getenv(name)) Kept = kept;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Setting()
    {
        if (Kept)
            setenv(Name, Kept->c_str(), 1);
        else
            unsetenv(Name);
    }
    const char* Name;
    std::optional<std::string> Kept;
};

// What the system's terminfo, where the standard descriptions are always installed,
// says of a terminal of that TERM, with NO_COLOR as given.
TerminalCaps CapsOf(const char* term, const char* noColour = nullptr)
{
    Setting termSetting("TERM", term), noColourSetting("NO_COLOR", noColour);
    int fd = open("/dev/null", O_WRONLY);
    TerminalCaps caps = ReadTerminalCaps(fd);
    close(fd);
    if (cur_term != nullptr) del_curterm(cur_term);
    cur_term = nullptr;
    return caps;
}

TEST_P(TerminalStringsRead, AsTheWriterUsesThem)
{
    ExpectSameStrings(CapsOf(GetParam().Term).Strings, GetParam().Expected());
}

TerminalStrings Vt100()
{
    // Its cuf1, cuu1 and el carry padding: left unused. It has no hpa, vpa, ech, indn or rin.
    TerminalStrings t = testing_support::XtermStrings();
    t.CellRight = t.LineUp = t.EraseLine = "";
    t.ToColumn = t.ToRow = t.EraseCells = t.ScrollUp = t.ScrollDown = NumberedString{};
    return t;
}

TerminalStrings LinuxConsole()
{
    TerminalStrings t = testing_support::XtermStrings();
    t.ScrollUp = t.ScrollDown = NumberedString{};
    return t;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalStringsRead,
                         ::testing::Values(StringsCase{"Xterm", "xterm-256color", testing_support::XtermStrings},
                                           StringsCase{"Vt100", "vt100", Vt100},
                                           StringsCase{"LinuxConsole", "linux", LinuxConsole}),
                         testing_support::CaseName());

struct ScreenCase {
    const char* Name;
    const char* Term;
    const char* NoColour;
    bool FullScreen, AltScreen;
    int Colours;
};

class TerminalScreens : public ::testing::TestWithParam<ScreenCase> {};

// Whether the screen can be shown at all, kept when leaving, and in how many colours.
TEST_P(TerminalScreens, FromTerminfoAndTheEnvironment)
{
    const ScreenCase& c = GetParam();
    TerminalCaps caps = CapsOf(c.Term, c.NoColour);
    EXPECT_EQ(caps.FullScreen, c.FullScreen);
    EXPECT_EQ(caps.AltScreen, c.AltScreen);
    EXPECT_EQ(caps.Colours, c.Colours);
    EXPECT_EQ(caps.Term, c.Term != nullptr ? c.Term : "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalScreens,
    ::testing::Values(ScreenCase{"Xterm", "xterm-256color", nullptr, true, true, 256},
                      ScreenCase{"Vt100WithoutSecondScreen", "vt100", nullptr, true, false, 0},
                      ScreenCase{"LinuxConsole", "linux", nullptr, true, false, 8},
                      ScreenCase{"DumbCannotPlaceTheCursor", "dumb", nullptr, false, false, 0},
                      ScreenCase{"NoColor", "xterm-256color", "1", true, true, 0},
                      ScreenCase{"EmptyNoColorCountsAsUnset", "xterm-256color", "", true, true, 256},
                      ScreenCase{"UnknownIsAnsiWithEightColours", "vrshell-no-such-terminal", nullptr, true, true, 8},
                      ScreenCase{"UnsetIsAnsiWithEightColours", nullptr, nullptr, true, true, 8},
                      ScreenCase{"UnknownWithNoColor", "vrshell-no-such-terminal", "yes", true, true, 0}),
    testing_support::CaseName());

struct DelayCase {
    const char* Name;
    const char* Value;  // nullptr: unset
    int Milliseconds;
};

class EscapeDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(EscapeDelay, ReadsMillisecondsOrKeepsTheDefault)
{
    EXPECT_EQ(EscapeDelayOf(GetParam().Value), GetParam().Milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Values, EscapeDelay,
                         ::testing::Values(DelayCase{"Unset", nullptr, 25}, DelayCase{"Empty", "", 25},
                                           DelayCase{"Slow", "300", 300}, DelayCase{"None", "0", 0},
                                           DelayCase{"LeadingZeros", "0040", 40}, DelayCase{"Negative", "-5", 25},
                                           DelayCase{"Words", "fast", 25}, DelayCase{"TrailingJunk", "300ms", 25},
                                           DelayCase{"Blank", " 300", 25},
                                           DelayCase{"Huge", "99999999999999999999", 10000},
                                           DelayCase{"JustAboveTheLimit", "10001", 10000}),
                         testing_support::CaseName());

}  // namespace
