/*
 * Checks how the program draws, reads keys and mouse, beeps and cleans up, by running it in a
 * pseudo-terminal and looking at both the emulated screen and the raw bytes it wrote. A probe
 * program shows its key count on row 19, the mouse state on row 20 and recent keys on row 21, so a
 * test sends bytes and waits for the matching text; the console text and side margin tests run the
 * shell binary itself. Output arrives with a delay, so a test first waits for a visible effect and
 * only then checks that something else did not happen.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/terminal_strings.h"
#include "tests/e2e/support/disk_copy.h"
#include "tests/e2e/support/probe.h"
#include "tests/e2e/support/processes.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/viewer_printing.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_server.h"

namespace {

using testing_support::PrintTo;

const std::string Probe = e2e::ProbeProgram;
const std::string ProbeTitle = e2e::ProbeTitle;
// Ctrl clears the upper bits of the letter: Q is 51h, and 51h & 1Fh is 11h. The probe ends with
// exit code 7 on this key.
constexpr const char* CtrlQ = "\x11";
using e2e::ProbeShown;

std::string Row(e2e::PtySession& s, int row) { return e2e::RowText(s, row); }

bool RowStartsWith(e2e::PtySession& s, int row, const std::string& text) { return Row(s, row).starts_with(text); }

// Fits tests that need nothing but arguments; one that needs another TERM, window size or
// environment fills in its own SessionOptions. A failed ASSERT leaves only this helper, not the
// test that called it.
void OpenProbe(e2e::PtySession& session, const std::vector<std::string>& args = {})
{
    e2e::SessionOptions options;
    options.Args = args;
    ASSERT_TRUE(e2e::StartProbe(session, options)) << e2e::ScreenText(session);
}

// Call it once the program has ended, since it reads the state the emulator was left in. The
// checks are EXPECTs so that one failure still reports the other two.
void ExpectRestored(e2e::PtySession& session)
{
    const e2e::TerminalState& t = e2e::Terminal(session);
    EXPECT_FALSE(t.AltScreen);
    EXPECT_TRUE(t.CursorVisible);
    EXPECT_EQ(t.MouseMode, 0);
}

// Line may stand anywhere on the screen, so it can be just a part of what the switch prints.
struct TextCase {
    const char* Name;
    const char* Switch;
    std::string Line;
};

class ConsoleText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConsoleText, GoesToStandardOutputWithoutTheFullScreen)
{
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, VRSHELL_BINARY, {GetParam().Switch}));
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), 0);
    EXPECT_TRUE(e2e::ScreenContains(session, GetParam().Line)) << e2e::ScreenText(session);
    // The final state cannot tell a program that never used the alternate screen from one that
    // entered and left it, so the raw output is searched for the switch itself.
    EXPECT_EQ(session.Output.find("\x1b[?1049h"), std::string::npos);
    ExpectRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Switches, ConsoleText,
                         ::testing::Values(TextCase{"Version", "/VER", testing_support::VersionLine()},
                                           TextCase{"Help", "/?", " /NOMOUSE disables mouse input"}),
                         testing_support::CaseName());

// PC colour n as the ANSI palette index the terminal is told: red and blue swapped.
int AnsiIndex(int pc) { return (pc & 0x0A) | (pc & 1) << 2 | (pc & 4) >> 2; }

TEST(TerminalHost, ShowsTheScreenInPcColoursAndCodePage437Glyphs)
{
    e2e::PtySession session;
    OpenProbe(session);
    EXPECT_TRUE(e2e::Terminal(session).AltScreen);
    struct GlyphCase {
        int Char;
        const char* Glyph;
    };
    const GlyphCase glyphs[] = {{0x01, "☺"}, {0x1E, "▲"}, {0x41, "A"}, {0x7F, "⌂"}, {0x82, "é"},
                                {0xB2, "▓"}, {0xCD, "═"}, {0xDC, "▄"}, {0xFE, "■"}};
    // The probe's table has 16 characters to a row from row 2 on, each drawn with its own code as
    // the attribute. B2h is thus at row 13, column 3, with foreground 2 and background 3 (11 % 8,
    // which drops the top bit); as ANSI indexes these are 2 and 6.
    for (const GlyphCase& g : glyphs) {
        int row = 2 + g.Char / 16, column = 1 + g.Char % 16;
        e2e::CellInfo cell = e2e::CellAt(session, row, column);
        EXPECT_EQ(cell.Glyph, g.Glyph) << "character " << g.Char;
        EXPECT_EQ(cell.ForegroundIndex, AnsiIndex(g.Char % 16)) << "character " << g.Char;
        EXPECT_EQ(cell.BackgroundIndex, AnsiIndex(g.Char / 16 % 8)) << "character " << g.Char;
    }
    const e2e::TerminalState& t = e2e::Terminal(session);
    EXPECT_TRUE(t.CursorVisible);
    EXPECT_EQ(t.CursorRow, 25);
    EXPECT_EQ(t.CursorColumn, 10);
    e2e::Send(session, CtrlQ);
    ASSERT_TRUE(e2e::WaitForExit(session));
    // 7 is the probe's own exit code, so this also shows that the code survives the terminal's
    // restoration.
    EXPECT_EQ(e2e::ExitCode(session), 7);
    ExpectRestored(session);
}

TEST(TerminalHost, MonochromeTerminalShowsTheMonochromeAdapterAttributes)
{
    e2e::PtySession session;
    e2e::SessionOptions options;
    options.Program = Probe;
    options.Term = "vt100";
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitUntil(session, ProbeShown)) << e2e::ScreenText(session);
    // Character and attribute are the same number here, so the cell is found from the attribute
    // wanted: 70h is in the eighth table row, screen row 9, column 1.
    e2e::CellInfo reverse = e2e::CellAt(session, 2 + 7, 1);    // character 70h in attribute 70h
    e2e::CellInfo underline = e2e::CellAt(session, 2, 2);      // 01h in 01h
    e2e::CellInfo invisible = e2e::CellAt(session, 2 + 8, 1);  // 80h in 00h
    e2e::CellInfo bright = e2e::CellAt(session, 2, 16);        // 0Fh in 0Fh
    EXPECT_TRUE(reverse.Reverse);
    EXPECT_EQ(reverse.Glyph, "p");
    EXPECT_TRUE(underline.Underline);
    EXPECT_FALSE(underline.Reverse);
    // The character 80h has a visible glyph in code page 437, so a blank cell shows that attribute
    // 00h hid it.
    EXPECT_EQ(invisible.Glyph, " ");
    EXPECT_TRUE(bright.Bold);
    // No colours at all: the terminal's own.
    for (const e2e::CellInfo& cell : {reverse, underline, invisible, bright})
        EXPECT_TRUE(cell.DefaultForeground && cell.DefaultBackground);
}

// The code in Shown is the BIOS pair of scan code and character: Enter is 1C0D, scan code 1Ch with
// character 0Dh, and cursor keys have character 00. In the flags 02 is Shift, 04 Ctrl and 08 Alt,
// so Ctrl+Alt gives 0C.
struct KeyCase {
    const char* Name;
    std::string Bytes;
    const char* Shown;  // code/shift flags as the probe shows the key
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

// Each case ends with "z" so that a dropped key still shows a count change.
TEST_P(Keys, ArriveAsBiosKeyCodes)
{
    e2e::PtySession session;
    OpenProbe(session);
    e2e::Send(session, GetParam().Bytes);
    std::string expected = std::string(GetParam().Shown);
    // Only the start of the row is compared, because older keys may follow there.
    ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return RowStartsWith(s, 21, expected); }))
        << Row(session, 21);
}

// Row 21 lists the newest key first, so in TwoKeys Down (5000) stands before the space (3920). The
// two trailing blanks in F12Dropped matter: a key that had arrived before "z" would follow after a
// single blank.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Keys,
    ::testing::Values(KeyCase{"Up", "\x1b[A", "4800/00"}, KeyCase{"CtrlLeft", "\x1b[1;5D", "7300/04"},
                      KeyCase{"F1Ss3", "\x1bOP", "3B00/00"}, KeyCase{"F1Linux", "\x1b[[A", "3B00/00"},
                      KeyCase{"ShiftF10", "\x1b[21;2~", "5D00/02"}, KeyCase{"AltX", "\x1bx", "2D00/08"},
                      KeyCase{"CtrlAltX", "\x1b\x18", "2D00/0C"}, KeyCase{"Enter", "\r", "1C0D/00"},
                      KeyCase{"LoneEsc", "\x1b", "011B/00"}, KeyCase{"Utf8", "é", "0082/00"},
                      KeyCase{"F12Dropped", "\x1b[24~z", "2C7A/00  "},
                      KeyCase{"TwoKeys", " \x1b[B", "5000/00 3920/00"}),
    testing_support::CaseName());

TEST(TerminalHost, DroppedKeysNeverArrive)
{
    e2e::PtySession session;
    OpenProbe(session);
    // All of it goes in one write with "z" last, so once "z" is shown the keys before it have been
    // read. The euro sign is dropped because code page 437 has no such character, unlike the é of
    // the Utf8 case.
    e2e::Send(session, "\x1b[24~\x1b[23~\x1b[1;3A\xe2\x82\xacz");  // F12, F11, Alt+Up, the euro sign
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return RowStartsWith(s, 21, "2C7A/00"); }));
    // The blank after the 1 keeps counts such as 10 or 12 from matching.
    EXPECT_TRUE(RowStartsWith(session, 19, "KEYS 1 ")) << Row(session, 19);
}

TEST(TerminalHost, MouseReportsBecomeTheDriverState)
{
    e2e::PtySession session;
    OpenProbe(session);
    // Reports make sense only after the program has asked for them, so the test waits for the mode
    // before it sends one.
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::Terminal(s).MouseMode == 2; }));
    // Cells count from 1 and the driver's units from 0, eight to a cell: column 5, row 3 gives X =
    // (5 - 1) * 8 = 32 and Y = (3 - 1) * 8 = 16. Cell 80, 25 gives 632 and 192 in the same way.
    e2e::Send(session, e2e::SgrMousePress(0, 5, 3));
    ASSERT_TRUE(e2e::WaitForText(session, "MOUSE B=1 X=32 Y=16 P=1 R=0")) << Row(session, 20);
    e2e::Send(session, e2e::SgrMouseDrag(0, 80, 25));
    ASSERT_TRUE(e2e::WaitForText(session, "MOUSE B=1 X=632 Y=192 P=1 R=0")) << Row(session, 20);
    e2e::Send(session, e2e::SgrMouseRelease(0, 80, 25));
    ASSERT_TRUE(e2e::WaitForText(session, "MOUSE B=0 X=632 Y=192 P=1 R=1")) << Row(session, 20);
    // A click that arrives in one piece is still seen as a press and a release.
    e2e::Send(session, e2e::SgrMousePress(2, 1, 1) + e2e::SgrMouseRelease(2, 1, 1));
    // P and R count presses and releases since the start. B is already 0 again by now, so only the
    // counters rising to 2 prove that the short click was noticed.
    ASSERT_TRUE(e2e::WaitForText(session, "MOUSE B=0 X=0 Y=0 P=2 R=2")) << Row(session, 20);
    e2e::Send(session, e2e::SgrMousePress(1, 2, 2));
    // The terminal numbers the middle button 1, while the driver state gives it bit 2, hence B=4.
    ASSERT_TRUE(e2e::WaitForText(session, "MOUSE B=4 X=8 Y=8 P=3")) << Row(session, 20);
}

TEST(TerminalHost, WithoutMouseCallsTheTerminalKeepsItsOwnMouse)
{
    e2e::PtySession session;
    OpenProbe(session, {"/NOMOUSE"});
    // The echoed key shows that the probe is up and reading input; without it, a mouse mode of 0
    // could just mean that it was too early to look.
    e2e::Send(session, "z");
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return RowStartsWith(s, 21, "2C7A/00"); }));
    EXPECT_EQ(e2e::Terminal(session).MouseMode, 0);
}

TEST(TerminalHost, LinuxConsoleHasNoMouseDriverAndTonesWithTheBell)
{
    e2e::PtySession session;
    e2e::SessionOptions options;
    options.Program = Probe;
    options.Term = "linux";
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitUntil(session, ProbeShown)) << e2e::ScreenText(session);
    EXPECT_TRUE(e2e::ScreenContains(session, "MOUSE none")) << e2e::ScreenText(session);
    e2e::Send(session, "\x1b[[B");  // F2: the probe beeps
    // The two tones ring one bell each here, whereas BeepRingsTheBellOnce expects a single bell
    // for the same key on the default terminal.
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::Terminal(s).Bells == 2; }));
    // Pitch and length have to be set directly before the bell they are meant for, so each tone is
    // searched for as one unbroken string.
    EXPECT_NE(session.Output.find("\x1b[10;880]\x1b[11;60]\a"), std::string::npos);
    EXPECT_NE(session.Output.find("\x1b[10;440]\x1b[11;60]\a"), std::string::npos);
}

TEST(TerminalHost, LoneEscArrivesInsideGnuScreen)
{
    // The order of declarations matters: locals are destroyed in reverse, so the session goes
    // first, then the screen servers, and last the folder that holds their sockets and settings.
    testing_support::ScratchDirectory dir{"vrshell-screen"};
    ASSERT_FALSE(dir.Path.empty());
    testing_support::ScreenServers screens(dir.Path / "sockets");
    std::string config = (dir.Path / "screenrc").string();
    {
        FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("startup_message off\nterm screen-256color\nvbell off\n", f);
        std::fclose(f);
    }
    {
        e2e::PtySession session;
        e2e::SessionOptions options;
        options.Program = "/usr/bin/screen";
        options.Args = {"-c", config, "-S", "vrshell-probe", Probe};
        // A socket folder of its own keeps this screen apart from those the user running the tests
        // may have open.
        options.Environment = {"SCREENDIR=" + screens.SocketFolder.string()};
        if (access(options.Program.c_str(), X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
        ASSERT_TRUE(e2e::StartSession(session, options));
        ASSERT_TRUE(e2e::WaitUntil(session, ProbeShown)) << e2e::ScreenText(session);
        e2e::Send(session, "\x1b");
        EXPECT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return RowStartsWith(s, 21, "011B/00"); }))
            << e2e::ScreenText(session);
        e2e::Send(session, CtrlQ);
        EXPECT_TRUE(e2e::WaitForExit(session));
    }
}

TEST(TerminalHost, BeepRingsTheBellOnce)
{
    e2e::PtySession session;
    OpenProbe(session);
    // Both keys are handled in order, so when "z" shows, a second ring would already have been
    // counted.
    e2e::Send(session, "\x1bOQz");  // F2, then a key to know the beep is over
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return RowStartsWith(s, 21, "2C7A/00"); }));
    EXPECT_EQ(e2e::Terminal(session).Bells, 1);
}

TEST(TerminalHost, CentresTheScreenAndShowsANoticeWhenTooSmall)
{
    e2e::PtySession session;
    e2e::SessionOptions options;
    options.Program = Probe;
    options.Rows = 30;
    options.Columns = 100;
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) {
        // The 80 x 25 picture is centred in 100 x 30: (30 - 25) / 2 = 2 rows above it and (100 -
        // 80) / 2 = 10 columns to its left, both added to the cursor's usual place at row 25,
        // column 10.
        return e2e::Terminal(s).CursorRow == 25 + 2 && e2e::Terminal(s).CursorColumn == 10 + 10;
    })) << e2e::ScreenText(session);
    EXPECT_EQ(Row(session, 3).substr(10, 14), ProbeTitle);
    // Window column 15, row 5 is column 5, row 3 of the picture once the margins are taken off, so
    // the driver state matches that of an uncentred screen: X=32, Y=16.
    e2e::Send(session, e2e::SgrMousePress(0, 11 + 4, 3 + 2));
    ASSERT_TRUE(e2e::WaitForText(session, "MOUSE B=1 X=32 Y=16")) << e2e::ScreenText(session);

    e2e::Resize(session, 20, 60);
    ASSERT_TRUE(e2e::WaitForText(session, "vrshell needs a terminal of at least 80 x 25")) << e2e::ScreenText(session);
    // Typed at the notice: dropped. The program has read it once the notice has been
    // drawn for the next size, which it does before it reads input.
    e2e::Send(session, "z");
    e2e::Resize(session, 21, 61);
    // Resize takes rows first, while the notice names columns first.
    ASSERT_TRUE(e2e::WaitForText(session, "This one is 61 x 21.")) << e2e::ScreenText(session);
    e2e::Resize(session, 25, 80);
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return RowStartsWith(s, 1, ProbeTitle); }))
        << e2e::ScreenText(session);
    e2e::Send(session, "y");
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return RowStartsWith(s, 21, "1579/00"); }))
        << e2e::ScreenText(session);
    // A count of 1 means that only "y" arrived; "z" was neither kept for later nor counted.
    EXPECT_TRUE(RowStartsWith(session, 19, "KEYS 1 ")) << Row(session, 19);
    EXPECT_EQ(Row(session, 21).find("2C7A"), std::string::npos) << Row(session, 21);
}

// xterm-256color's entry has side margins, and libvterm, asked, says it knows them: a
// scroll of the viewer's text sets them around the text and clears them again. The
// restore gives the whole screen its scroll margins back.
TEST(TerminalHost, SideMarginsWhereTheTerminalSaysItHasThem)
{
    e2e::DiskCopy disk;
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = disk.Path.string();
    e2e::PtySession session;
    ASSERT_TRUE(e2e::OpenInstructions(session, options)) << e2e::ScreenText(session);
    EXPECT_NE(session.Output.find(platform::terminal::SideMarginsQuery), std::string::npos);
    // Marks where the output stood before the key, so that the searches below see only what the
    // scroll wrote.
    size_t mark = session.Output.size();
    std::string top = Row(session, 4);
    e2e::Send(session, "\x1bOB");
    ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return Row(s, 4) != top; }));
    std::string down = session.Output.substr(mark);
    EXPECT_NE(down.find("\x1b[?69h\x1b[1;"), std::string::npos) << down;
    EXPECT_NE(down.find("\x1b[?69l"), std::string::npos) << down;
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(session)) << e2e::ScreenText(session);
    // This has to be checked before the comparison that follows: a missing sequence makes rfind
    // return npos, the largest size_t, which would count as coming after everything.
    EXPECT_NE(session.Output.rfind("\x1b[1;25r"), std::string::npos);
    // Rows 4 to 22 are the viewer's text, and the last full-screen margins must come after the
    // last time these were set. It also fails if they were never set, since nothing is greater
    // than npos.
    EXPECT_GT(session.Output.rfind("\x1b[1;25r"), session.Output.rfind("\x1b[4;22r"));
}

// Inside tmux, which takes the margins' sequence for saving the cursor, the terminal is
// not even asked.
TEST(TerminalHost, NoSideMarginsInsideTmux)
{
    e2e::DiskCopy disk;
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = disk.Path.string();
    // No tmux runs here: the variable alone makes the program treat the terminal as tmux, on the
    // same emulator that is asked in the test above.
    options.Environment = {"TMUX=/tmp/vrshell-no-tmux,1,0"};
    e2e::PtySession session;
    ASSERT_TRUE(e2e::OpenInstructions(session, options)) << e2e::ScreenText(session);
    std::string top = Row(session, 4);
    e2e::Send(session, "\x1bOB");
    ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return Row(s, 4) != top; }));
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(session)) << e2e::ScreenText(session);
    // Searched after the program has ended, so the whole session is covered, including the scroll
    // that would otherwise have set the margins.
    EXPECT_EQ(session.Output.find(platform::terminal::SideMarginsQuery), std::string::npos);
    EXPECT_EQ(session.Output.find("\x1b[?69h"), std::string::npos);
}

class Signals : public ::testing::TestWithParam<int> {};

TEST_P(Signals, EndWithCode255AndRestoreTheTerminal)
{
    e2e::PtySession session;
    OpenProbe(session);
    // With mouse reporting on when the signal comes, the restore has something to undo.
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::Terminal(s).MouseMode == 2; }));
    e2e::SendSignal(session, GetParam());
    ASSERT_TRUE(e2e::WaitForExit(session));
    // The program catches the signal and exits by itself; if the signal had killed it, there would
    // be no exit code of its own.
    EXPECT_EQ(e2e::ExitCode(session), 255);
    ExpectRestored(session);
}

// sigabbrev_np gives the name without its prefix, INT for SIGINT, and null for a number that is no
// signal, so the list may hold only real ones.
INSTANTIATE_TEST_SUITE_P(Break, Signals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& test) { return std::string("SIG") + sigabbrev_np(test.param); });

TEST(TerminalHost, CrashRestoresTheTerminalAndDiesOfTheSignal)
{
    e2e::PtySession session;
    OpenProbe(session);
    e2e::SendSignal(session, SIGSEGV);
    ASSERT_TRUE(e2e::WaitForExit(session));
    // Unlike the break signals, a crash must still be seen as one by the parent process, so the
    // death by signal is checked and not an exit code.
    EXPECT_EQ(e2e::TermSignal(session), SIGSEGV);
    ExpectRestored(session);
}

TEST(TerminalHost, WithoutATerminalEndsWith254AndOneLine)
{
    std::string errors;
    EXPECT_EQ(e2e::RunWithoutTerminal(Probe, {}, e2e::StandardOutput::Pipe, errors), 254);
    // Has to stop the test here: with an empty string, size() - 1 wraps round to npos, which is
    // also what find returns, and the next check would pass.
    ASSERT_FALSE(errors.empty());
    // The first newline is also the last character, so there is exactly one line and it is
    // complete.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_NE(errors.find("terminal"), std::string::npos) << errors;
}

}  // namespace
