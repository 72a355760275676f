/*
 * Checks what ReadTerminalCaps reports for named terminals, and how EscapeDelayOf reads its text.
 * Each terminal case sets the environment through Setting, reads the capabilities through CapsOf,
 * which also drops the global terminfo state, and compares the answer with literal values or with
 * the table of XtermStrings. Named turns any entry of a string table into plain text, so that one
 * parameterised test can cover fixed strings, numbered strings, renditions and line-drawing
 * characters alike. The environment and cur_term belong to the whole process, so a Setting has to
 * be alive while CapsOf runs, and these tests cannot run side by side in threads.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_caps.h"
#include "tests/support/named_case.h"
#include "tests/terminal/xterm_strings.h"

// Last: it defines macros with short common names.
#include <term.h>

namespace {

using namespace platform::terminal;
using testing_support::PrintTo;

// A variable set (nullptr: removed) until the record goes, then put back.
struct Setting {
    // Name keeps the caller's pointer, not a copy, so the text must outlive the record; the string
    // literals used here do.
    Setting(const char* name, const char* value) : Name(name)
    {
        // The old value is copied before the change, because the pointer from getenv may no longer
        // hold it once setenv or unsetenv has run.
        if (const char* kept = std::getenv(name)) Kept = kept;
        // An empty value is set as an empty variable, which is a different state from a removed
        // one; the NO_COLOR cases depend on that difference.
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Setting()
    {
        // A variable that was not there before is removed again instead of being left empty.
        if (Kept)
            setenv(Name, Kept->c_str(), 1);
        else
            unsetenv(Name);
    }
    const char* Name;
    // Empty means that the variable did not exist, while a variable that existed with no text is
    // kept as an empty string.
    std::optional<std::string> Kept;
};

// What the system's terminfo, where the standard descriptions are always installed,
// says of a terminal of that TERM, with NO_COLOR as given.
TerminalCaps CapsOf(const char* term, const char* noColour = nullptr)
{
    // Both variables are settled before the read. The default nullptr removes NO_COLOR, so a value
    // in the environment of whoever runs the tests cannot change the colour counts.
    Setting termSetting("TERM", term), noColourSetting("NO_COLOR", noColour);
    // The descriptor leads to /dev/null and not to a terminal, so the answers do not depend on
    // where the tests are started.
    int fd = open("/dev/null", O_WRONLY);
    TerminalCaps caps = ReadTerminalCaps(fd);
    close(fd);
    // The terminfo library keeps the description it loaded in the global cur_term. It is released
    // and cleared after every read, so that the next TERM is not answered from this one's
    // description and no description piles up.
    if (cur_term != nullptr) del_curterm(cur_term);
    cur_term = nullptr;
    // The two Settings put the environment back only after the result has been made, in the
    // reverse of the order in which they were set.
    return caps;
}

// The table's plain strings and numbered strings by their terminfo names.
constexpr std::pair<const char*, std::string TerminalStrings::*> PlainStrings[] = {
    {"cr", &TerminalStrings::CarriageReturn},  {"cud1", &TerminalStrings::LineDown},
    {"cuu1", &TerminalStrings::LineUp},        {"cuf1", &TerminalStrings::CellRight},
    {"cub1", &TerminalStrings::CellLeft},      {"home", &TerminalStrings::Home},
    {"el", &TerminalStrings::EraseLine},       {"clear", &TerminalStrings::ClearScreen},
    {"ed", &TerminalStrings::EraseBelow},      {"ind", &TerminalStrings::Index},
    {"ri", &TerminalStrings::ReverseIndex},    {"mgc", &TerminalStrings::ClearSideMargins},
    {"smcup", &TerminalStrings::AltScreenOn},  {"rmcup", &TerminalStrings::AltScreenOff},
    {"civis", &TerminalStrings::CursorHidden}, {"cnorm", &TerminalStrings::CursorNormal},
    {"smkx", &TerminalStrings::KeypadOn},      {"rmkx", &TerminalStrings::KeypadOff},
    {"rmam", &TerminalStrings::AutoWrapOff},   {"smam", &TerminalStrings::AutoWrapOn},
    {"bel", &TerminalStrings::Bell},           {"sgr0", &TerminalStrings::AttributesOff},
    {"bold", &TerminalStrings::BoldOn},        {"smul", &TerminalStrings::UnderlineOn},
    {"rev", &TerminalStrings::ReverseOn},      {"enacs", &TerminalStrings::LineSetEnable},
    {"smacs", &TerminalStrings::LineSetOn},    {"rmacs", &TerminalStrings::LineSetOff},
};
// The members are held as pointers to members, so the same row reads its field from the table
// under test and from the expected one. A name listed here is picked up by both Named and
// AllNames.
constexpr std::pair<const char*, ParamString TerminalStrings::*> NumberedStrings[] = {
    {"cud", &TerminalStrings::Down},          {"cuu", &TerminalStrings::Up},
    {"cuf", &TerminalStrings::Right},         {"cub", &TerminalStrings::Left},
    {"hpa", &TerminalStrings::ToColumn},      {"vpa", &TerminalStrings::ToRow},
    {"cup", &TerminalStrings::Move},          {"ech", &TerminalStrings::EraseCells},
    {"rep", &TerminalStrings::RepeatLast},    {"csr", &TerminalStrings::ScrollMargins},
    {"indn", &TerminalStrings::ScrollUp},     {"rin", &TerminalStrings::ScrollDown},
    {"smglr", &TerminalStrings::SideMargins},
};

// A string of the table by its name: a numbered one expanded with 2 and 5, "-" where
// the terminal has none; "attributes N", "foreground N", "background N" for the
// renditions by index; "line C" for the character that draws the line-drawing name C.
std::string Named(const TerminalStrings& t, std::string_view name)
{
    // The prefix is five characters and the name being drawn is the sixth, so "line q" looks up
    // LineChars at the code of 'q'. A zero there means that the terminal draws nothing for it. A
    // drawn character that is itself '-' gives the same text as a missing one.
    if (name.starts_with("line ") && name.size() == 6) {
        char drawn = t.LineChars[static_cast<size_t>(name[5])];
        return drawn == 0 ? "-" : std::string(1, drawn);
    }
    // An empty string is how the table says that a terminal lacks a plain capability.
    for (const auto& [cap, field] : PlainStrings)
        if (name == cap) return (t.*field).empty() ? "-" : t.*field;
    // Numbered strings carry a Present flag. With 2 and 5, a cursor move that counts from one
    // comes out as "\x1b[3;6H", while a plain count stays 2, as in "\x1b[2b".
    for (const auto& [cap, field] : NumberedStrings)
        if (name == cap) return (t.*field).Present ? Expand(t.*field, 2, 5) : "-";
    // Pointers to the first elements let the three arrays share one loop whatever their lengths.
    const std::pair<std::string_view, const std::string*> indexed[] = {{"attributes ", t.Attributes.data()},
                                                                       {"foreground ", t.Foreground.data()},
                                                                       {"background ", t.Background.data()}};
    for (const auto& [prefix, strings] : indexed) {
        if (!name.starts_with(prefix)) continue;
        // The text after the prefix is the index, so "foreground 12" gives 12. Nothing checks the
        // range here: callers must stay within 0 to 7 for attributes and 0 to 15 for colours, and
        // stoi throws if no number follows.
        const std::string& s = strings[std::stoi(std::string(name.substr(prefix.size())))];
        return s.empty() ? "-" : s;
    }
    // A misspelt name fails the test that asked for it, instead of passing for a capability that
    // the terminal lacks.
    ADD_FAILURE() << "no string named " << name;
    return {};
}

// Lists the names that Named accepts, apart from the "line C" ones; the line characters are
// compared as a whole array instead.
std::vector<std::string> AllNames()
{
    std::vector<std::string> names;
    for (const auto& [cap, field] : PlainStrings) names.emplace_back(cap);
    for (const auto& [cap, field] : NumberedStrings) names.emplace_back(cap);
    // Three independent attributes make eight combinations. In the index, bold counts 1, underline
    // 2 and reverse 4, so "attributes 3" is bold with underline.
    for (int i = 0; i < 8; ++i) names.push_back("attributes " + std::to_string(i));
    for (int i = 0; i < 16; ++i) names.push_back("foreground " + std::to_string(i));
    for (int i = 0; i < 16; ++i) names.push_back("background " + std::to_string(i));
    return names;
}

// Every string xterm-256color's entry gives, with its parameters as they go out.
TEST(TerminalStringsRead, XtermHasTheWholeTable)
{
    // Both tables go through Named, so a difference is reported under the capability's terminfo
    // name.
    TerminalStrings read = CapsOf("xterm-256color").Strings, expected = testing_support::XtermStrings();
    for (const std::string& name : AllNames()) EXPECT_EQ(Named(read, name), Named(expected, name)) << name;
    for (const auto& [cap, field] : NumberedStrings) {
        // Named expands with 2 and 5 alone, so the numbers are tried again where their length
        // changes: 9 to 10 and 99 to 100. The second number is one higher, which would show the
        // two being swapped.
        for (int n : {0, 1, 9, 10, 99, 100})
            EXPECT_EQ(Expand(read.*field, n, n + 1), Expand(expected.*field, n, n + 1)) << cap << " " << n;
    }
    EXPECT_EQ(read.LineChars, expected.LineChars);
    // This counts the colours that have strings of their own in the table, and is not the
    // terminal's colour count: the same terminal reports 256 in TerminalCaps::Colours.
    EXPECT_EQ(read.Colours, 16);
    EXPECT_TRUE(read.AutoMargins);
    EXPECT_TRUE(read.NewlineGlitch);
}

// One expected string of one terminal. Sty and Tmux stand for the variables by which GNU screen
// and tmux make themselves known; left at nullptr, they are removed for the run, so a test started
// inside either still sees a bare terminal.
struct StringCase {
    const char* Name;
    const char* Term;
    const char* String;    // as Named takes it
    std::string Expected;  // "-": the terminal has none
    const char* Sty = nullptr;
    const char* Tmux = nullptr;
};

class TerminalStringsRead : public ::testing::TestWithParam<StringCase> {};

TEST_P(TerminalStringsRead, AsTheTerminalGetsThem)
{
    const StringCase& c = GetParam();
    // Set before CapsOf is called and alive until the test ends, since the reading looks at the
    // environment as it is at that moment.
    Setting sty("STY", c.Sty), tmux("TMUX", c.Tmux);
    EXPECT_EQ(Named(CapsOf(c.Term).Strings, c.String), c.Expected);
}

// Colour indexes are in PC order, where 1 is blue and 4 is red, while ANSI has them the other way
// round: "foreground 1" must give "\x1b[34m" and "foreground 4" "\x1b[31m". Adding 8 makes a
// colour bright, so 12 becomes ANSI 9. The literal for xterm-mono's smcup is split after "\x1b"
// because a hex escape takes every hex digit that follows, and the 7 would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalStringsRead,
    ::testing::Values(
        // The VT100's padding is left out: no terminal of today needs the delays.
        StringCase{"Vt100MoveWithoutPadding", "vt100", "cup", "\x1b[3;6H"},
        StringCase{"Vt100LineUpWithoutPadding", "vt100", "cuu1", "\x1b[A"},
        StringCase{"Vt100EraseLineWithoutPadding", "vt100", "el", "\x1b[K"},
        StringCase{"Vt100HasNoColumnAddress", "vt100", "hpa", "-"},
        StringCase{"Vt100HasNoEraseOfCells", "vt100", "ech", "-"},
        StringCase{"Vt100HasNoSecondScreen", "vt100", "smcup", "-"},
        StringCase{"Vt100CannotHideItsCursor", "vt100", "civis", "-"},
        StringCase{"Vt100AttributesOffWithShiftIn", "vt100", "sgr0", "\x1b[m\x0f"},
        StringCase{"Vt100NormalFromSgr0", "vt100", "attributes 0", "\x1b[m\x0f"},
        StringCase{"Vt100BoldUnderlineFromSgr", "vt100", "attributes 3", "\x1b[0;1;4m\x0f"},
        StringCase{"Vt100NoColours", "vt100", "foreground 1", "-"},
        StringCase{"LinuxHidesItsCursorTwice", "linux", "civis", "\x1b[?25l\x1b[?1c"},
        StringCase{"LinuxHasNoScrollOfTheRegion", "linux", "indn", "-"},
        StringCase{"LinuxColumnAddress", "linux", "hpa", "\x1b[3G"},
        StringCase{"LinuxEightColoursOnly", "linux", "foreground 8", "-"},
        StringCase{"LinuxBlueIsAnsiFour", "linux", "foreground 1", "\x1b[34m"},
        StringCase{"LinuxAllThreeFromSgr", "linux", "attributes 7", "\x1b[0;10;4;7;1m\x0f"},
        StringCase{"ScreenLineUpIsReverseIndex", "screen-256color", "cuu1", "\x1bM"},
        StringCase{"ScreenCannotTurnAutowrapOff", "screen-256color", "rmam", "-"},
        StringCase{"XtermMonoBoldWithoutSgr", "xterm-mono", "attributes 1", "\x1b[m\x1b[1m"},
        StringCase{"XtermMonoSecondScreen", "xterm-mono", "smcup",
                   "\x1b"
                   "7\x1b[?47h"},
        // rxvt's setaf always takes the 256-colour form; its setf has the short one.
        StringCase{"RxvtRedFromSetf", "rxvt-unicode-256color", "foreground 4", "\x1b[31m"},
        StringCase{"RxvtBrightRedFromSetaf", "rxvt-unicode-256color", "foreground 12", "\x1b[38;5;9m"},
        StringCase{"RxvtScreenBackResetsTheMargins", "rxvt-unicode-256color", "rmcup", "\x1b[r\x1b[?1049l"},
        // The alternate character set: switched as G0, or shifted to a G1 that enacs sets.
        StringCase{"XtermLineSetOn", "xterm-256color", "smacs", "\x1b(0"},
        StringCase{"XtermLineSetNeedsNoEnable", "xterm-256color", "enacs", "-"},
        StringCase{"XtermHasNoBlock", "xterm-256color", "line 0", "-"},
        StringCase{"LinuxLineSetShifted", "linux", "smacs", "\x0e"},
        StringCase{"LinuxLineSetEnable", "linux", "enacs", "\x1b)0"}, StringCase{"LinuxBlock", "linux", "line 0", "0"},
        StringCase{"LinuxArrowUp", "linux", "line -", "-"},
        StringCase{"Vt220LineSetOffWithoutPadding", "vt220", "rmacs", "\x1b(B"},
        StringCase{"RxvtArrowRightInItsOwnLetter", "rxvt-unicode-256color", "line +", "C"},
        StringCase{"XtermMonoLineSetOff", "xterm-mono", "rmacs", "\x0f"},
        StringCase{"XtermRepeat", "xterm-256color", "rep", "\x1b[2b"},
        StringCase{"NoRepeatInsideGnuScreen", "xterm-256color", "rep", "-", "1.pts-0.host"},
        StringCase{"RepeatInsideTmux", "xterm-256color", "rep", "\x1b[2b", nullptr, "/tmp/tmux-0/default,1,0"}),
    testing_support::CaseName());

// Ask is the expected SideMarginsToAsk. The two variables have no defaults, so each row states
// whether it runs inside a multiplexer.
struct SideMarginsCase {
    const char* Name;
    const char* Term;
    const char* Sty;
    const char* Tmux;
    bool Ask;
};

class SideMarginsQuestion : public ::testing::TestWithParam<SideMarginsCase> {};

// Only a terminal whose entry has side margins, outside tmux and GNU screen (which take
// the margins' sequence for another), is asked whether it has them.
TEST_P(SideMarginsQuestion, IsAskedWhereTheMarginsCanBeUsed)
{
    const SideMarginsCase& c = GetParam();
    Setting sty("STY", c.Sty), tmux("TMUX", c.Tmux);
    EXPECT_EQ(CapsOf(c.Term).SideMarginsToAsk, c.Ask);
}

// The first three rows keep the same TERM and differ in the environment alone, which shows that
// tmux or GNU screen by itself turns the question off. An unknown terminal is not asked either.
INSTANTIATE_TEST_SUITE_P(
    Terminals, SideMarginsQuestion,
    ::testing::Values(SideMarginsCase{"Xterm", "xterm-256color", nullptr, nullptr, true},
                      SideMarginsCase{"XtermInsideTmux", "xterm-256color", nullptr, "/tmp/tmux-0/default,1,0", false},
                      SideMarginsCase{"XtermInsideScreen", "xterm-256color", "1.pts-0.host", nullptr, false},
                      SideMarginsCase{"Rxvt", "rxvt-unicode-256color", nullptr, nullptr, false},
                      SideMarginsCase{"Linux", "linux", nullptr, nullptr, false},
                      SideMarginsCase{"Unknown", "vrshell-no-such-terminal", nullptr, nullptr, false}),
    testing_support::CaseName());

// NoColour has three states: nullptr removes the variable, "" leaves it set but empty, and any
// other text asks for no colours. AltScreen tells whether a string for switching to the second
// screen is expected.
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
    // The second screen has no flag that is compared here; the presence of its switching string
    // stands for it.
    EXPECT_EQ(!caps.Strings.AltScreenOn.empty(), c.AltScreen);
    EXPECT_EQ(caps.Colours, c.Colours);
    // An unset TERM is reported as an empty name. An unknown one keeps the name it was given,
    // although its strings are then those of the ANSI terminal.
    EXPECT_EQ(caps.Term, c.Term != nullptr ? c.Term : "");
}

// "dumb" has a description, and that description cannot place the cursor, so full screen is
// refused. A TERM with no description is taken for an ANSI terminal and does get the full screen.
// NO_COLOR brings the count to 0 for known and unknown terminals alike, without touching the
// screen abilities.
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

// Value is the text as it would stand in the environment, and Milliseconds is the delay expected
// from it.
struct DelayCase {
    const char* Name;
    const char* Value;  // nullptr: unset
    int Milliseconds;
};

class EscapeDelay : public ::testing::TestWithParam<DelayCase> {};

// Needs no terminal and no environment, because the text is handed to EscapeDelayOf directly.
TEST_P(EscapeDelay, ReadsMillisecondsOrKeepsTheDefault)
{
    EXPECT_EQ(EscapeDelayOf(GetParam().Value), GetParam().Milliseconds);
}

// Text that is not digits from end to end gives the default of 25, and that includes a leading
// blank, a sign or a unit. Zero is a valid delay and not a missing one. Leading zeros do not make
// the number octal: "0040" is 40, not 32. Values over 10000 are held at 10000, even one with too
// many digits for a 64-bit integer, which therefore must not wrap round or fall back to 25.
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
