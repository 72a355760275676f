#pragma once
// A program run in a pseudo-terminal whose output is read into an in-process terminal
// emulator (libvterm), so that end-to-end tests can look at the screen a user would
// see, type at it, signal it and check how it leaves the terminal.
//
// Typical use:
//
//     e2e::PtySession session;
//     ASSERT_TRUE(e2e::StartSession(session, VRSHELL_BINARY));
//     // or, with more settings: e2e::SessionOptions options; options.Program = ...;
//     // options.Rows = 30; e2e::StartSession(session, options);
//     ASSERT_TRUE(e2e::WaitForText(session, "Run"));
//     e2e::Send(session, "\r");
//     ASSERT_TRUE(e2e::WaitForExit(session));
//     EXPECT_EQ(e2e::ExitCode(session), 1);
//
// Every wait has a deadline and returns false when it passes (or when the program has
// ended and the screen can no longer change), so a test fails instead of hanging. The
// child is killed and reaped when the session is destroyed, whatever the test did.
// Rows and columns are 1-based, row first, as in the shell's own screen functions.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace e2e {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds DefaultDeadline = 20s;

struct SessionOptions {
    std::string Program;            // path of the executable
    std::vector<std::string> Args;  // the words after the program name
    // The child gets the test's environment without TERM, COLORTERM, LANG, LC_*,
    // TMUX and STY, then TERM=Term and LC_ALL=Locale, then these "NAME=value" entries
    // (which may set any of the removed ones again).
    std::vector<std::string> Environment;
    std::string WorkingDirectory;  // empty: the test's own
    int Rows = 25;
    int Columns = 80;
    std::string Term = "xterm-256color";
    std::string Locale = "C.UTF-8";
};

struct Rgb {
    uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct CellInfo {
    std::string Glyph;  // UTF-8; a blank for a cell nothing was written to
    char32_t CodePoint = U' ';
    int ForegroundIndex = -1;  // palette index 0-255 the program chose, -1 for 24-bit
    int BackgroundIndex = -1;
    Rgb Foreground, Background;                                 // the colour shown, in libvterm's default palette
    bool DefaultForeground = false, DefaultBackground = false;  // the terminal's own colours
    bool Bold = false, Underline = false, Blink = false, Reverse = false;
};

// What the program set the terminal to, as the emulator saw it.
struct TerminalState {
    bool AltScreen = false;
    bool CursorVisible = true;
    int MouseMode = 0;  // 0 off, 1 clicks (1000), 2 drag (1002), 3 any motion (1003)
    int CursorRow = 1, CursorColumn = 1;
    int Bells = 0;         // BEL bytes received
    int TitleChanges = 0;  // window or icon titles set (OSC 0, 1, 2)
    std::string Title;     // the last of them
};

struct PtySession {
    PtySession() = default;
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    ~PtySession();

    pid_t Child = -1;
    int Master = -1;
    VTerm* Emulator = nullptr;
    TerminalState State;
    std::string Output;         // every byte the program wrote, in order
    bool MasterClosed = false;  // every holder of the terminal's other side has closed it
    bool Exited = false;        // reaped; Status holds the wait status
    int Status = 0;
    // Texts looked out for on every change of the screen (WatchFor), and those of them
    // that a row has held at some moment.
    std::vector<std::string> Watched, Seen;
};

// Starts the program; false (with the reason on stderr) when it could not be started.
bool StartSession(PtySession& session, const SessionOptions& options);
// The same with the default options: 80 x 25, TERM=xterm-256color, LC_ALL=C.UTF-8.
bool StartSession(PtySession& session, const std::string& program, const std::vector<std::string>& args = {});

// Bytes as a terminal sends them for keys and mouse reports ("\x1b[A", "\x1b[<0;5;3M").
// The program's output is taken into the emulator while a long burst goes in; a
// program that stops reading makes it give up at the default deadline.
void Send(PtySession& session, std::string_view bytes);
// Common byte strings for Send.
std::string SgrMousePress(int button, int column, int row);  // button 0 left, 1 middle, 2 right
std::string SgrMouseRelease(int button, int column, int row);
std::string SgrMouseDrag(int button, int column, int row);
// Press and release, count times over.
std::string SgrClicks(int button, int column, int row, int count = 1);

// Reads the program's output until the condition holds (true), or the deadline
// passes or the program has ended with the condition still false (false).
bool WaitUntil(PtySession& session, const std::function<bool(PtySession&)>& condition,
               std::chrono::milliseconds deadline = DefaultDeadline);
bool WaitForText(PtySession& session, std::string_view text, std::chrono::milliseconds deadline = DefaultDeadline);
// True once the program has ended (its remaining output read) before the deadline.
bool WaitForExit(PtySession& session, std::chrono::milliseconds deadline = DefaultDeadline);

// The exit code of a program that ended normally; -1 while it runs or when a signal ended it.
int ExitCode(const PtySession& session);
// The signal that ended the program, 0 when none did.
int TermSignal(const PtySession& session);

void SendSignal(PtySession& session, int signal);
// Changes the pseudo-terminal's size (the program receives SIGWINCH) and the emulator's.
void Resize(PtySession& session, int rows, int columns);

// One row of the emulated screen as UTF-8, every column included (blanks where empty).
std::string RowText(PtySession& session, int row);
// All rows joined with '\n', for failure messages.
std::string ScreenText(PtySession& session);
bool ScreenContains(PtySession& session, std::string_view text);
CellInfo CellAt(PtySession& session, int row, int column);
// From now on, every change the program's output makes to the screen is looked at for
// the text, so that a test can tell whether a terminal ever showed it: a frame soon
// drawn over, or a screen left at once, shows as much as one that stays. Only changed
// cells are written, so the output's bytes need not hold the text even when it shows.
void WatchFor(PtySession& session, std::string text);
// Whether a row has held the watched text since WatchFor.
bool WasShown(const PtySession& session, std::string_view text);
const TerminalState& Terminal(PtySession& session);
// The terminal as a program must leave it: main screen, cursor shown, no mouse reports.
bool Restored(PtySession& session);
// Those three settings and the screen, for failure messages.
std::string Describe(PtySession& session);

// A cell as a user sees it, to compare the screen at two moments.
struct CellLook {
    std::string Glyph;
    int Foreground = -1, Background = -1;  // palette indexes, as in CellInfo
    bool operator==(const CellLook&) const = default;
};
// The top 25 rows of 80 cells, row by row.
std::vector<CellLook> Snapshot(PtySession& session);

// Kills (SIGKILL) and reaps the child if it still runs and frees the emulator; safe
// to call more than once. The destructor calls it.
void StopSession(PtySession& session);

// An argv or envp array for exec: the strings' own characters, then a null pointer.
std::vector<char*> PointersTo(std::vector<std::string>& strings);

}  // namespace e2e
