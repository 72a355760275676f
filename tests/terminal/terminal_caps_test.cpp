#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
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

// The strings come from the system's terminfo, where the standard descriptions are
// always installed.
TEST_P(TerminalStringsRead, AsTheWriterUsesThem)
{
    const char* previous = std::getenv("TERM");
    std::string saved = previous != nullptr ? previous : "";
    setenv("TERM", GetParam().Term, 1);
    int fd = open("/dev/null", O_WRONLY);
    TerminalCaps caps = ReadTerminalCaps(fd);
    close(fd);
    del_curterm(cur_term);
    if (previous != nullptr)
        setenv("TERM", saved.c_str(), 1);
    else
        unsetenv("TERM");
    ExpectSameStrings(caps.Strings, GetParam().Expected());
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

}  // namespace
