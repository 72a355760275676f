/*
 * Starts the shell on the headless host and checks what a user would be left with: the switches
 * read from the command line, the console text, the screen cells, the cursor shape and the exit
 * code. StartShell comes first, since it brings up the screen and the switch globals that the test
 * then reads or changes. Endings run under ExitCodeOf, which hands back the exit code so that the
 * test can go on to inspect the screen. The expected version, notice and credit texts come from
 * the disk description, so the tests hold for whichever disk was built in.
 */
#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "platform/runtime.h"
#include "shell/disk_description.h"
#include "shell/startup.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"

namespace {

using namespace platform::headless;
using testing_support::ExitCodeOf;
using testing_support::StartShell;

struct CommandLineCase {
    const char* Name;
    std::vector<std::string> Words;
    bool Version, Help, NoMouse;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// All three switches are compared in every case, so a word that sets the wrong switch fails as
// surely as one that sets none.
TEST_P(CommandLine, SetsTheSwitchesOfWholeUpperCasedWords)
{
    const CommandLineCase& c = GetParam();
    StartShell(c.Words);
    EXPECT_EQ(shell::ShowVersion, c.Version);
    EXPECT_EQ(shell::ShowHelp, c.Help);
    EXPECT_EQ(shell::NoMouse, c.NoMouse);
}

// Makes the word 84 characters long. The case expects no switch, so a word cut back to its first
// four characters must not pass for /VER.
const std::string EightyMore(80, 'X');

// The brackets show where each word begins and ends, as in "HelpAndVersion: [/?][/ver]", which a
// plain join would hide.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.Name << ": ";
    for (const std::string& w : c.Words) *os << '[' << w << ']';
}

// The three flags after the words are Version, Help and NoMouse, in that order. In the last case
// one argument yields three words, "x", "/?" and "/NOMOUSE"; the first is ignored and the other
// two each set their switch.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLine,
    ::testing::Values(CommandLineCase{"NoWords", {}, false, false, false},
                      CommandLineCase{"LowerCase", {"/ver"}, true, false, false},
                      CommandLineCase{"MixedCase", {"/Ver"}, true, false, false},
                      CommandLineCase{"Abbreviated", {"/V"}, false, false, false},
                      CommandLineCase{"Lengthened", {"/VERSION"}, false, false, false},
                      CommandLineCase{"Dash", {"-VER"}, false, false, false},
                      CommandLineCase{"TwoSwitchesInOneWord", {"/VER/NOMOUSE"}, false, false, false},
                      CommandLineCase{"NoMouseAndVersion", {"/nomouse", "/VER"}, true, false, true},
                      CommandLineCase{"HelpAndVersion", {"/?", "/ver"}, true, true, false},
                      CommandLineCase{"OverlongWord", {"/VER" + EightyMore}, false, false, false},
                      CommandLineCase{"GnuVersion", {"--version"}, true, false, false},
                      CommandLineCase{"GnuHelpInAnyCase", {"--Help"}, false, true, false},
                      CommandLineCase{"GnuWordWithOneDash", {"-version"}, false, false, false},
                      CommandLineCase{"GnuWordLengthened", {"--versions"}, false, false, false},
                      // DOS splits the tail at every code of 20h or less, tabs included.
                      CommandLineCase{"ControlCodesSplitWords", {"x\t/?\x01/NOMOUSE"}, false, true, true}),
    testing_support::CaseName());

// A line counts only once its line feed has come: "a\nb" gives just "a". The line counts in the
// tests below therefore also prove that the last line was ended.
std::vector<std::string> ConsoleLines()
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : ConsoleOutput()) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

TEST(VersionText, IsWrittenThroughTheConsoleAndEndsWithZero)
{
    // Both switches are given, yet three lines are expected and not the eight of the help text:
    // the version wins.
    StartShell({"/VER", "/?"});
    // A mark on row 1, to show later that the text was added below it and the screen was not
    // cleared.
    SetCell(1, 1, 'Q', 0x1E);
    EXPECT_EQ(ExitCodeOf(shell::MainBody), 0);
    std::vector<std::string> lines = ConsoleLines();
    // Has to be an ASSERT, because the lines are indexed right after it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    const std::string versionLine = testing_support::VersionLine();
    EXPECT_EQ(lines[1], versionLine);
    EXPECT_EQ(lines[2], shell::DiskNotice);
    // Written at the cursor in 07h; the earlier screen stays above the text.
    EXPECT_EQ(CharAt(1, 1), 'Q');
    // The empty first line moves the cursor from row 1 down to row 2, so the version line starts
    // there.
    EXPECT_EQ(RowText(2, 1, static_cast<int>(versionLine.size())), lines[1]);
    EXPECT_EQ(AttrAt(2, 1), 0x07);
    EXPECT_EQ(CursorShape(), 0x0607);
}

TEST(HelpText, ListsTheSwitches)
{
    StartShell({"/?"});
    EXPECT_EQ(ExitCodeOf(shell::MainBody), 0);
    std::vector<std::string> lines = ConsoleLines();
    // One empty line, then seven lines of text.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], testing_support::HelpVersionLine());
    EXPECT_EQ(lines[2], shell::DiskCredit);
    EXPECT_EQ(lines[3], shell::DiskNotice);
    EXPECT_EQ(lines[4], "Command switches:");
    EXPECT_EQ(lines[5], " /NOMOUSE disables mouse input");
    EXPECT_EQ(lines[6], " /VER shows version number");
    EXPECT_EQ(lines[7], " /? displays this information");
}

TEST(HelpText, ScrollsTheScreenWhenWrittenOnTheBottomRow)
{
    StartShell();
    // A single scroll would carry this T from row 2 to row 1, where the last check looks; the
    // further scrolls push it off the screen.
    SetCell(2, 1, 'T', 0x07);
    platform::Registers r{};
    r.AH = platform::VideoSetCursorPosition;
    // BIOS rows count from 0, so 24 is row 25 of the 1-based helpers. The zeroed registers give
    // column 0.
    r.DH = 24;
    platform::Interrupt(platform::VideoInterrupt, r);
    shell::ShowHelp = true;
    EXPECT_EQ(ExitCodeOf(shell::MainBody), 0);
    // Eight line ends on the bottom row scroll everything up by eight rows.
    EXPECT_EQ(RowText(24, 1, 29), " /? displays this information");
    EXPECT_EQ(CharAt(1, 1), ' ');
}

TEST(StartUp, HidesTheCursorAndTheExitHookPutsItBack)
{
    StartShell();
    // The hidden shape; the one to return to is kept in SavedCursorShape.
    EXPECT_EQ(CursorShape(), 0xFFFF);
    EXPECT_EQ(shell::SavedCursorShape, 0x0607);
    EXPECT_EQ(ExitCodeOf([] { platform::ExitProgram(255); }), 255);
    EXPECT_EQ(CursorShape(), 0x0607);
}

TEST(StartUp, AnInternalFailureStillRunsTheExitHooks)
{
    StartShell();
    // FatalError ends with 254 but goes through the same hooks as ExitProgram, so the cursor comes
    // back here too.
    EXPECT_EQ(ExitCodeOf([] { platform::FatalError("out of memory"); }), 254);
    EXPECT_EQ(CursorShape(), 0x0607);
}

// With no memory left there may be none for an exception either: operator new ends
// the program itself, with the exit hooks, the line and 254.
TEST(StartUp, MemoryExhaustedEndsTheProgramWithoutAnException)
{
    StartShell();
    // The installed handler is fetched and called directly, so the test need not use up any
    // memory.
    std::new_handler outOfMemory = std::get_new_handler();
    ASSERT_NE(outOfMemory, nullptr);
    ::testing::internal::CaptureStderr();
    int code = ExitCodeOf([&] { outOfMemory(); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vrshell: out of memory\n");
    EXPECT_EQ(code, 254);
    EXPECT_EQ(CursorShape(), 0x0607);
}

// The line may carry a setting (TERM names the terminal that cannot show the screen):
// its control characters reach the terminal only as text.
TEST(StartUp, AFailureLineShowsTheControlsOfWhatItCarries)
{
    StartShell();
    ::testing::internal::CaptureStderr();
    int code = ExitCodeOf(
        [] { platform::FatalError("this terminal (TERM=x\x1b]0;PWNED\x07\x1b[2J) cannot show a full screen"); });
    // Each control code becomes four printable characters, a backslash, an x and two hex digits,
    // while the printable ones around it stay as they were.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vrshell: this terminal (TERM=x\\x1b]0;PWNED\\x07\\x1b[2J) cannot show a full screen\n");
    EXPECT_EQ(code, 254);
}

TEST(LeavingSequence, BlanksTheScreenInLightGrayOnBlack)
{
    StartShell();
    SetCell(7, 9, 'x', 0x4F);
    // Queued before MainBody runs, so that it finds a key waiting.
    QueueKey(0x011B);
    EXPECT_EQ(ExitCodeOf(shell::MainBody), 0);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            // ASSERT stops at the first wrong cell; otherwise a screen left standing would report
            // up to 2000 cells.
            ASSERT_EQ(CharAt(row, col), ' ');
            ASSERT_EQ(AttrAt(row, col), 0x07);
        }
    EXPECT_EQ(CursorShape(), 0x0607);
}

}  // namespace
