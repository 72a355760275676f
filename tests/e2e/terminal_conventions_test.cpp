// The real program on terminals and settings other than a roomy xterm: a window too
// small, terminals that cannot address the cursor, NO_COLOR, a slow link (ESCDELAY),
// no alternate screen; what it leaves at the shell prompt; the mouse wheel; the GNU
// option words.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/support/disk_copy.h"
#include "tests/e2e/support/probe.h"
#include "tests/e2e/support/processes.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/tmux_session.h"
#include "tests/e2e/support/viewer_printing.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;

const std::string RunEntry = testing_support::RunEntryText();
constexpr std::string_view NoticeHeading = "vrshell needs a terminal of at least 80 x 25";

e2e::SessionOptions ShellIn(const e2e::DiskCopy& disk, int rows = 25, int columns = 80)
{
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = disk.Path.string();
    options.Rows = rows;
    options.Columns = columns;
    return options;
}

// The menu's rows: the items, Run, Exit.
int EntryRow(int entry) { return testing_support::DiskLayout().EntryRows[static_cast<size_t>(entry - 1)]; }
int RunRow() { return EntryRow(testing_support::DiskItemCount() + 1); }
int ExitRow() { return EntryRow(testing_support::DiskItemCount() + 2); }

// The menu as it first shows: the highlight on Run, not on Exit.
bool MenuWithRunHighlighted(e2e::PtySession& s)
{
    return e2e::ScreenContains(s, RunEntry) && e2e::CellAt(s, RunRow(), 40).BackgroundIndex == 0 &&
           e2e::CellAt(s, ExitRow(), 40).BackgroundIndex == 7;
}

struct NoticeInputCase {
    const char* Name;
    std::function<std::string()> Bytes;  // the menu's rows are known once the tests run
};

class SizeNoticeInput : public ::testing::TestWithParam<NoticeInputCase> {};

// Started in a 60 x 20 window, where the screen's Run entry would lie under the
// same cell of the window: Enter or two clicks there would start the game, the right
// button would leave, Up and Enter would open the last item. None of it may act on
// the screen the notice hides.
TEST_P(SizeNoticeInput, ActsOnNothing)
{
    e2e::DiskCopy disk;
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, ShellIn(disk, 20, 60)));
    ASSERT_TRUE(e2e::WaitForText(session, "This one is 60 x 20. Enlarge it, or press Esc to leave."))
        << e2e::ScreenText(session);
    EXPECT_TRUE(e2e::ScreenContains(session, NoticeHeading)) << e2e::ScreenText(session);
    e2e::Send(session, GetParam().Bytes());
    // The program draws the notice for a new size before it reads input again: once
    // that shows, the bytes above have been read at the notice.
    e2e::Resize(session, 21, 61);
    ASSERT_TRUE(e2e::WaitForText(session, "This one is 61 x 21.")) << e2e::ScreenText(session);
    e2e::Resize(session, 25, 80);
    ASSERT_TRUE(e2e::WaitUntil(session, MenuWithRunHighlighted)) << e2e::ScreenText(session);
    EXPECT_FALSE(session.Exited);
    e2e::Send(session, "\x1b");
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Input, SizeNoticeInput,
    ::testing::Values(NoticeInputCase{"Enter", [] { return "\r"; }},
                      NoticeInputCase{"UpAndEnter", [] { return "\x1b[A\r"; }},
                      NoticeInputCase{"TwoClicksOnRun", [] { return e2e::SgrClicks(0, 40, RunRow(), 2); }},
                      NoticeInputCase{"RightButton", [] { return e2e::SgrClicks(2, 40, RunRow()); }},
                      NoticeInputCase{"AltX", [] { return "\x1bx"; }}),
    testing_support::CaseName());

TEST(SizeNotice, EscLeavesWithZeroAndGivesTheTerminalBack)
{
    e2e::DiskCopy disk;
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, ShellIn(disk, 20, 60)));
    ASSERT_TRUE(e2e::WaitForText(session, "press Esc to leave.")) << e2e::ScreenText(session);
    e2e::Send(session, "\x1b");
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), 0);
    EXPECT_TRUE(e2e::Restored(session));
}

TEST(SizeNotice, EnlargingBringsTheScreenBackExactly)
{
    e2e::DiskCopy disk;
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, ShellIn(disk)));
    ASSERT_TRUE(e2e::WaitUntil(session, MenuWithRunHighlighted)) << e2e::ScreenText(session);
    e2e::Send(session, "\x1b[A");  // the highlight to the last item
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) {
        return e2e::CellAt(s, EntryRow(testing_support::DiskItemCount()), 40).BackgroundIndex == 0;
    })) << e2e::ScreenText(session);
    std::vector<e2e::CellLook> menu = e2e::Snapshot(session);
    e2e::Resize(session, 24, 80);
    ASSERT_TRUE(e2e::WaitForText(session, "This one is 80 x 24.")) << e2e::ScreenText(session);
    e2e::Resize(session, 25, 80);
    EXPECT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return e2e::Snapshot(s) == menu; }))
        << e2e::ScreenText(session);
}

bool HasEscape(const std::string& output) { return output.find('\x1b') != std::string::npos; }

// A terminfo description of our own, compiled into a folder of the test's.
struct TerminfoFolder {
    explicit TerminfoFolder(const char* source)
    {
        if (source == nullptr || Scratch.Path.empty()) return;
        std::ofstream(Scratch.Path / "source") << source;
        std::string command = "tic -o " + e2e::ShellQuoted(Scratch.Path.string()) + " " +
                              e2e::ShellQuoted((Scratch.Path / "source").string()) + " 2>/dev/null";
        Compiled = std::system(command.c_str()) == 0;
    }
    testing_support::ScratchDirectory Scratch{"vrshell-terminfo"};
    bool Compiled = false;
};

struct RefusedCase {
    const char* Name;
    const char* Term;
    const char* Terminfo;  // the description's source, nullptr for one the system has
};

class TerminalsThatCannotShowTheScreen : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TerminalsThatCannotShowTheScreen, GetOneLineAnd254WithoutAnEscape)
{
    const RefusedCase& c = GetParam();
    TerminfoFolder terminfo(c.Terminfo);
    if (c.Terminfo != nullptr) {
        ASSERT_TRUE(terminfo.Compiled) << "tic could not compile the description";
    }
    e2e::DiskCopy disk;
    e2e::SessionOptions options = ShellIn(disk);
    options.Term = c.Term;
    if (c.Terminfo != nullptr) options.Environment = {"TERMINFO=" + terminfo.Scratch.Path.string()};
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), 254);
    EXPECT_EQ(session.Output,
              "vrshell: this terminal (TERM=" + std::string(c.Term) + ") cannot show a full screen\r\n");
    EXPECT_FALSE(HasEscape(session.Output));
}

INSTANTIATE_TEST_SUITE_P(
    Terminfo, TerminalsThatCannotShowTheScreen,
    ::testing::Values(RefusedCase{"Dumb", "dumb", nullptr},
                      RefusedCase{"Hardcopy", "vrshell-hardcopy",
                                  "vrshell-hardcopy|a printing terminal that could move its head,\n"
                                  "\thc, am, cols#80,\n\tbel=^G, cr=\\r, cud1=\\n, ind=\\n, cup=\\E[%i%p1%d;%p2%dH,\n"},
                      RefusedCase{"WithoutCup", "vrshell-nocup",
                                  "vrshell-nocup|xterm without cursor addressing,\n\tcup@, use=xterm-256color,\n"}),
    testing_support::CaseName());

struct SwitchCase {
    const char* Name;
    const char* Switch;
    const char* SameAs;
};

class PlainTextSwitches : public ::testing::TestWithParam<SwitchCase> {};

std::string OutputOn(const char* term, const char* word, int& code)
{
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.Args = {word};
    options.Term = term;
    e2e::PtySession session;
    if (!e2e::StartSession(session, options) || !e2e::WaitForExit(session)) return "(did not end)";
    code = e2e::ExitCode(session);
    return session.Output;
}

// The switches write plain lines, so they answer even where no screen can be shown,
// and the GNU words answer with the PC switch's text.
TEST_P(PlainTextSwitches, AnswerOnADumbTerminalWithTheSameText)
{
    int code = -1, expectedCode = -1;
    std::string output = OutputOn("dumb", GetParam().Switch, code);
    std::string expected = OutputOn("dumb", GetParam().SameAs, expectedCode);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(expectedCode, 0);
    EXPECT_EQ(output, expected);
    EXPECT_NE(output.find(testing_support::HelpVersionLine()), std::string::npos) << output;
    EXPECT_FALSE(HasEscape(output));
}

INSTANTIATE_TEST_SUITE_P(Words, PlainTextSwitches,
                         ::testing::Values(SwitchCase{"Version", "/VER", "/VER"}, SwitchCase{"Help", "/?", "/?"},
                                           SwitchCase{"GnuVersion", "--version", "/VER"},
                                           SwitchCase{"GnuHelp", "--help", "/?"},
                                           SwitchCase{"GnuWordsInAnyCase", "--Version", "/ver"}),
                         testing_support::CaseName());

struct FallbackCase {
    const char* Name;
    const char* Term;
};

class UnknownTerminals : public ::testing::TestWithParam<FallbackCase> {};

// No description to go by: an ANSI terminal with 8 colours and no mouse.
TEST_P(UnknownTerminals, ShowTheMenuInEightColours)
{
    e2e::DiskCopy disk;
    e2e::SessionOptions options = ShellIn(disk);
    options.Term = GetParam().Term;
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitForText(session, RunEntry)) << e2e::ScreenText(session);
    std::string row = e2e::RowText(session, 2);
    int column = 1 + static_cast<int>(row.find_first_not_of(' '));
    e2e::CellInfo title = e2e::CellAt(session, 2, column);  // the game's name
    EXPECT_EQ(title.ForegroundIndex, 6);                    // light cyan: cyan, bold
    EXPECT_TRUE(title.Bold);
    EXPECT_EQ(title.BackgroundIndex, 4);
    EXPECT_EQ(e2e::Terminal(session).MouseMode, 0);
    e2e::Send(session, "\x1b");
    ASSERT_TRUE(e2e::WaitForExit(session));
    EXPECT_EQ(e2e::ExitCode(session), 0);
    EXPECT_TRUE(e2e::Restored(session));
}

INSTANTIATE_TEST_SUITE_P(Term, UnknownTerminals,
                         ::testing::Values(FallbackCase{"Unknown", "vrshell-no-such-terminal"},
                                           FallbackCase{"Empty", ""}),
                         testing_support::CaseName());

// An SGR sequence that chooses a colour: foreground, background, bright, 256 or 24-bit.
bool HasColourSgr(const std::string& output)
{
    for (size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 1)) {
        size_t end = output.find_first_not_of("0123456789;:", at + 2);
        if (end == std::string::npos || output[end] != 'm') continue;
        std::string parameters = output.substr(at + 2, end - at - 2);
        size_t from = 0;
        while (from <= parameters.size()) {
            size_t to = parameters.find_first_of(";:", from);
            if (to == std::string::npos) to = parameters.size();
            int value = std::atoi(parameters.substr(from, to - from).c_str());
            if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) return true;
            from = to + 1;
        }
    }
    return false;
}

struct NoColourCase {
    const char* Name;
    const char* Setting;
    bool Colours;
};

class NoColor : public ::testing::TestWithParam<NoColourCase> {};

// Set and not empty, NO_COLOR makes a colour terminal a monochrome display: no colour
// at all, the highlight shown by the monochrome adapter's renditions.
TEST_P(NoColor, SetAndNotEmptyRendersWithoutColours)
{
    e2e::DiskCopy disk;
    e2e::SessionOptions options = ShellIn(disk);
    options.Environment = {GetParam().Setting};
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitForText(session, RunEntry)) << e2e::ScreenText(session);
    bool renditions = false;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            e2e::CellInfo cell = e2e::CellAt(session, row, column);
            renditions = renditions || cell.Reverse || cell.Bold || cell.Underline;
        }
    e2e::Send(session, "\x1b");
    ASSERT_TRUE(e2e::WaitForExit(session));
    EXPECT_EQ(e2e::ExitCode(session), 0);
    EXPECT_EQ(HasColourSgr(session.Output), GetParam().Colours);
    if (!GetParam().Colours) {
        EXPECT_TRUE(renditions) << e2e::ScreenText(session);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, NoColor,
                         ::testing::Values(NoColourCase{"Set", "NO_COLOR=1", false},
                                           NoColourCase{"AnyValue", "NO_COLOR=no", false},
                                           NoColourCase{"Empty", "NO_COLOR=", true}),
                         testing_support::CaseName());

bool RowStartsWith(e2e::PtySession& s, int row, std::string_view text)
{
    return e2e::RowText(s, row).starts_with(text);
}

// Over a slow link an arrow key can arrive in two pieces. With ESCDELAY allowing for
// the gap, it is still the arrow key, not Esc followed by two characters. The rest
// follows once the probe has read the Esc on its own, after a gap longer than the
// default delay: however long scheduling makes the gap, the five seconds of this
// delay leave room for it.
TEST(EscDelay, AnArrowKeySplitWithinTheDelayStaysOneKey)
{
    e2e::SessionOptions options;
    options.Environment = {"ESCDELAY=5000"};
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartProbe(session, options)) << e2e::ScreenText(session);
    const long long before = e2e::BytesRead(session.Child);
    if (before < 0) GTEST_SKIP() << "the system does not show what a process has read";
    e2e::Send(session, "\x1b");
    ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return e2e::BytesRead(s.Child) > before; }))
        << "the probe never read the Esc";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the slow link
    e2e::Send(session, "[Az");
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return RowStartsWith(s, 21, "2C7A/00"); }))
        << e2e::ScreenText(session);
    EXPECT_TRUE(RowStartsWith(session, 21, "2C7A/00 4800/00  ")) << e2e::RowText(session, 21);
    EXPECT_TRUE(RowStartsWith(session, 19, "KEYS 2 ")) << e2e::RowText(session, 19);
}

constexpr std::string_view Prompt = "vrshell-test$ ";

struct LeftoverCase {
    const char* Name;
    std::string After;  // what the terminal sends while the program leaves
    const char* Trace;  // what would show at the prompt had it got through
};

class NothingReachesThePrompt : public ::testing::TestWithParam<LeftoverCase> {};

// The program run from an interactive shell, as a user runs it. Esc ends it; what the
// terminal sends once it has begun to leave (the rest of an arrow key that a slow link
// split after its Esc, mouse reports on their way, keys typed meanwhile) is the
// program's and must not reach the shell's command line. Leaving, the program waits
// for the terminal to fall quiet as long as ESCDELAY says, up to its limit of two
// seconds: the bytes sent the moment the screen is given back come well inside that.
TEST_P(NothingReachesThePrompt, AfterEsc)
{
    e2e::DiskCopy disk;
    e2e::SessionOptions options;
    options.Program = "/bin/bash";
    options.Args = {"--norc", "--noprofile", "-i"};
    options.Environment = {"PS1=" + std::string(Prompt), "HISTFILE=/dev/null", "PROMPT_COMMAND=", "ESCDELAY=2000"};
    options.WorkingDirectory = disk.Path.string();
    e2e::PtySession shell;
    ASSERT_TRUE(e2e::StartSession(shell, options));
    ASSERT_TRUE(e2e::WaitForText(shell, Prompt)) << e2e::ScreenText(shell);
    e2e::Send(shell, e2e::ShellQuoted(VRSHELL_BINARY) + "\r");
    ASSERT_TRUE(e2e::WaitUntil(shell, [](e2e::PtySession& s) {
        return e2e::ScreenContains(s, RunEntry) && e2e::Terminal(s).MouseMode != 0;
    })) << e2e::ScreenText(shell);

    e2e::Send(shell, "\x1b");
    ASSERT_TRUE(e2e::WaitUntil(shell, e2e::Restored)) << e2e::ScreenText(shell);
    e2e::Send(shell, GetParam().After);
    ASSERT_TRUE(e2e::WaitUntil(shell, [](e2e::PtySession& s) { return e2e::ChildOf(s.Child) < 0; }));
    e2e::Send(shell, "echo EXIT=$?\r");
    ASSERT_TRUE(e2e::WaitForText(shell, "EXIT=0")) << e2e::ScreenText(shell);
    std::string screen = e2e::ScreenText(shell);
    EXPECT_NE(screen.find(std::string(Prompt) + "echo EXIT=$?"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(GetParam().Trace), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Leftovers, NothingReachesThePrompt,
                         ::testing::Values(LeftoverCase{"RestOfASplitArrowKey", "[B", "[B"},
                                           LeftoverCase{"MouseReports", e2e::SgrClicks(0, 40, 12, 3), "40;12"},
                                           LeftoverCase{"KeysTyped", "xyz", "xyz"}),
                         testing_support::CaseName());

// Without a second screen (terminfo has no smcup), the menu must not stay on the
// terminal: it is left blank with the cursor at the top left, as the PC's screen is.
TEST(NoAlternateScreen, TheTerminalIsLeftBlank)
{
    e2e::DiskCopy disk;
    e2e::SessionOptions options = ShellIn(disk);
    options.Term = "vt100";
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitForText(session, RunEntry)) << e2e::ScreenText(session);
    e2e::Send(session, "\x1b");
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), 0);
    EXPECT_EQ(session.Output.find("\x1b[?1049"), std::string::npos);
    EXPECT_EQ(e2e::ScreenText(session).find_first_not_of(" \n"), std::string::npos) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::Terminal(session).CursorRow, 1);
    EXPECT_EQ(e2e::Terminal(session).CursorColumn, 1);
}

// The text columns of the viewer's rows 4 to 22, without the scroll bar.
std::vector<std::string> TextRows(e2e::PtySession& s)
{
    std::vector<std::string> rows;
    for (int row = 4; row <= 22; ++row) {
        std::string text;
        for (int column = 1; column <= 77; ++column) text += e2e::CellAt(s, row, column).Glyph;
        rows.push_back(text);
    }
    return rows;
}

// A step of the wheel is the Up or Down key: in the viewer, one line.
TEST(MouseWheel, ScrollsTheViewerALine)
{
    e2e::DiskCopy disk;
    e2e::PtySession session;
    ASSERT_TRUE(e2e::OpenInstructions(session, disk.Path.string(), {})) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::Terminal(s).MouseMode != 0; }));
    std::vector<std::string> first = TextRows(session);
    std::vector<std::string> scrolled(first.begin() + 1, first.end());
    e2e::Send(session, "\x1b[<65;40;10M");  // wheel down
    ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) {
        std::vector<std::string> now = TextRows(s);
        return std::vector<std::string>(now.begin(), now.end() - 1) == scrolled;
    })) << e2e::ScreenText(session);
    e2e::Send(session, "\x1b[<64;40;10M");  // wheel up
    ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return TextRows(s) == first; }))
        << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(session)) << e2e::ScreenText(session);
}

}  // namespace
