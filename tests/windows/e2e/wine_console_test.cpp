// vrshell.exe on the Windows console, as wine gives it to a console program in a
// terminal: the program in a private tmux, keys sent as a user types them, and the
// screen read back from tmux with its colours. What the console shows is compared
// cell by cell with the video memory of the headless machine after the same keys.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/events.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "platform/size_notice.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "tests/e2e/support/tmux_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"
#include "tests/windows/e2e/console_host_stall.h"
#include "tests/windows/e2e/wine_pane.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BytesOf;
using namespace platform::headless;
using e2e::PaneIsRaw;
using e2e::Visible;
using e2e::WindowsPath;
using e2e::WineDeadline;
using testing_support::PrintTo;

const std::string RunEntry = testing_support::RunEntryText();
constexpr std::string_view ViewerTitle = "[\xE2\x96\xA0]";  // the close box [■]
constexpr int Rows = 25, Columns = 80;
constexpr int DefaultColour = -1;
constexpr const char* NoStall =
    "holding wine's console host back needs the right to raise its priority again (CAP_SYS_NICE)";

// One cell as tmux shows it: its character (UTF-8) and its colours, ANSI numbers
// 0-15, or DefaultColour for the terminal's own.
struct PaneCell {
    std::string Glyph = " ";
    int Foreground = DefaultColour, Background = DefaultColour;
};

using Screen = std::vector<std::vector<PaneCell>>;

std::string Describe(const PaneCell& cell)
{
    return "'" + cell.Glyph + "' fg " + std::to_string(cell.Foreground) + " bg " + std::to_string(cell.Background);
}

void ApplySgr(const std::vector<int>& parameters, PaneCell& pen)
{
    for (size_t i = 0; i < parameters.size(); ++i) {
        int p = parameters[i];
        if (p == 0)
            pen.Foreground = pen.Background = DefaultColour;
        else if (p >= 30 && p <= 37)
            pen.Foreground = p - 30;
        else if (p >= 90 && p <= 97)
            pen.Foreground = p - 90 + 8;
        else if (p == 39)
            pen.Foreground = DefaultColour;
        else if (p >= 40 && p <= 47)
            pen.Background = p - 40;
        else if (p >= 100 && p <= 107)
            pen.Background = p - 100 + 8;
        else if (p == 49)
            pen.Background = DefaultColour;
        else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
            (p == 38 ? pen.Foreground : pen.Background) = parameters[i + 2];
            i += 2;
        }
    }
}

size_t Utf8Length(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The rows of `capture-pane -p -e -N`: text with SGR sequences for the colours.
Screen ParsePane(const std::string& captured)
{
    Screen screen;
    std::istringstream lines(captured);
    std::string line;
    PaneCell pen;
    while (std::getline(lines, line) && screen.size() < Rows) {
        std::vector<PaneCell> row;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                size_t end = line.find('m', i);
                if (end == std::string::npos) break;
                std::vector<int> parameters;
                std::istringstream numbers(line.substr(i + 2, end - i - 2));
                for (std::string number; std::getline(numbers, number, ';');)
                    parameters.push_back(number.empty() ? 0 : std::stoi(number));
                if (parameters.empty()) parameters.push_back(0);
                ApplySgr(parameters, pen);
                i = end + 1;
                continue;
            }
            PaneCell cell = pen;
            cell.Glyph = line.substr(i, Utf8Length(static_cast<unsigned char>(line[i])));
            row.push_back(cell);
            i += cell.Glyph.size();
        }
        row.resize(Columns, PaneCell{" ", pen.Foreground, pen.Background});
        screen.push_back(row);
    }
    return screen;
}

// Wine's console writes the attributes to the terminal as ANSI colours in PC order
// (blue and red swapped), a light gray foreground as the terminal's own colour.
int AnsiColour(int pc) { return (pc & 0x0A) | (pc & 1) << 2 | (pc & 4) >> 2; }

PaneCell ExpectedCell(uint8_t ch, uint8_t attr)
{
    PaneCell cell;
    cell.Glyph = platform::Utf8Encode(platform::Cp437ToUnicode(ch));
    int foreground = attr & 0x0F, background = attr >> 4;
    cell.Foreground = foreground == 7 ? DefaultColour : AnsiColour(foreground);
    cell.Background = AnsiColour(background);
    return cell;
}

// The screen of the headless machine at this moment, as wine would show it.
Screen HeadlessScreen()
{
    Screen screen(Rows, std::vector<PaneCell>(Columns));
    for (int row = 1; row <= Rows; ++row)
        for (int column = 1; column <= Columns; ++column)
            screen[row - 1][column - 1] = ExpectedCell(CharAt(row, column), AttrAt(row, column));
    return screen;
}

// The glyphs of one row, to show in a failure message.
std::string RowGlyphs(const std::vector<PaneCell>& row)
{
    std::string text;
    for (const PaneCell& cell : row) text += cell.Glyph;
    return text;
}

// Wine's console writes a light gray foreground as the terminal's default colours
// (ESC [ m), which resets the background too, and the pair light gray on black as
// nothing at all, keeping whatever background it sent last: it loses track of the
// background it shows. So characters and foregrounds are compared cell by cell, and
// backgrounds by colour: each background colour of the screen must show in its place
// somewhere.
bool SameCell(const PaneCell& shown, const PaneCell& expected)
{
    return shown.Glyph == expected.Glyph && shown.Foreground == expected.Foreground;
}

void ExpectSameScreen(const Screen& shown, const Screen& expected)
{
    ASSERT_EQ(shown.size(), expected.size());
    std::set<int> backgrounds, backgroundsShown;
    for (size_t row = 0; row < expected.size(); ++row) {
        for (size_t column = 0; column < Columns; ++column) {
            const PaneCell &cell = shown[row][column], &wanted = expected[row][column];
            ASSERT_TRUE(SameCell(cell, wanted))
                << "row " << row + 1 << " column " << column + 1 << ": shown " << Describe(cell) << ", expected "
                << Describe(wanted) << "\n  shown:    " << RowGlyphs(shown[row])
                << "\n  expected: " << RowGlyphs(expected[row]);
            backgrounds.insert(wanted.Background);
            if (cell.Background == wanted.Background) backgroundsShown.insert(cell.Background);
        }
    }
    EXPECT_EQ(backgroundsShown, backgrounds) << "each background colour of the screen shows in its place somewhere";
}

bool MatchesScreen(const Screen& shown, const Screen& expected)
{
    if (shown.size() != expected.size()) return false;
    for (size_t row = 0; row < expected.size(); ++row)
        for (size_t column = 0; column < Columns; ++column)
            if (!SameCell(shown[row][column], expected[row][column])) return false;
    return true;
}

// A folder with the game disk's instruction file, as the start script runs in.
struct DiskCopy {
    DiskCopy()
    {
        char name[] = "/tmp/vrshell-wine-XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        Path = name;
        fs::copy_file(fs::path(VRSHELL_SOURCE_DIR) / "disk" / "INSTRUCT.TXT", Path / "INSTRUCT.TXT");
    }
    ~DiskCopy()
    {
        std::error_code ignored;
        if (!Path.empty()) fs::remove_all(Path, ignored);
    }
    fs::path Path;
};

// Where the program's standard error goes: a file of the test's, shown when the test
// fails, or the console, as a user sees it.
enum class StandardError { File, Console };

class WineConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(Disk.Path.empty());
        ASSERT_TRUE(fs::exists(VRSHELL_WINDOWS_EXE)) << VRSHELL_WINDOWS_EXE;
    }
    void TearDown() override
    {
        if (!HasFailure()) return;
        if (fs::exists(ErrorsFile()))
            std::cout << "vrshell's standard error:\n" << Visible(BytesOf(ErrorsFile())) << "(end)\n";
        std::cout << "what the console wrote to the pane:\n"
                  << Visible(BytesOf(e2e::PaneOutputFile(Tmux))) << "(end)\n";
    }

    fs::path ErrorsFile() const { return Disk.Path / "errors.txt"; }
    std::string Errors() const { return BytesOf(ErrorsFile()); }

    // The shell's command line in the pane: what is printed before, the program, and
    // its exit code after it.
    void Start(const std::string& arguments = "", const std::string& environment = "", int rows = Rows,
               int columns = Columns)
    {
        e2e::TmuxOptions options;
        std::string errors = ErrorsGo == StandardError::File ? " 2>" + e2e::ShellQuoted(ErrorsFile().string()) : "";
        options.Command = "echo BEFORE-VRSHELL; " + environment + " " +
                          e2e::WineCommand(e2e::ShellQuoted(VRSHELL_WINDOWS_EXE) + " " + arguments) + errors +
                          std::string(e2e::ShowExitCode);
        options.WorkingDirectory = Disk.Path.string();
        options.Rows = rows;
        options.Columns = columns;
        Launch(options);
    }
    void Launch(const e2e::TmuxOptions& options) { ASSERT_TRUE(e2e::Launch(Tmux, options)); }
    bool WaitForFirstScreen(const std::function<bool(const std::string& pane)>& shown)
    {
        return e2e::WaitForFirstScreen(Tmux, shown);
    }
    void StartMenu(const std::string& environment = "")
    {
        Start("", environment);
        WaitForMenu();
    }
    // Wine's start-up in a new prefix takes a while: the deadline is generous. Wine
    // puts the terminal into raw mode only as the program sets the console's input
    // mode, which may be after the first frame shows: keys typed before then reach
    // it through the terminal's line discipline, Enter as a line feed (Ctrl+Enter).
    void WaitForMenu()
    {
        ASSERT_TRUE(WaitForFirstScreen([&](const std::string& pane) {
            return pane.find(RunEntry) != std::string::npos && PaneIsRaw(Tmux);
        })) << e2e::CapturePane(Tmux);
    }
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys) e2e::SendKeys(Tmux, {key});
    }
    // From the menu: the instructions, F5, Enter at "Get printer ready.", and a printer
    // that is not there asks "Try again?".
    void PrintUntilTheQuestion()
    {
        Keys({"Up", "Enter"});
        ASSERT_TRUE(e2e::WaitForPaneText(Tmux, ViewerTitle, WineDeadline)) << e2e::CaptureHistory(Tmux);
        Keys({"F5"});
        ASSERT_TRUE(e2e::WaitForPaneText(Tmux, "Get printer ready.", WineDeadline)) << e2e::CapturePane(Tmux);
        Keys({"Enter"});
        ASSERT_TRUE(e2e::WaitForPaneText(Tmux, "Try again?", WineDeadline)) << e2e::CapturePane(Tmux);
    }
    Screen Shown() { return ParsePane(e2e::RunTmux(Tmux, {"capture-pane", "-p", "-e", "-N"}).Output); }
    // Waits until the pane shows exactly the expected screen, then compares, so that a
    // mismatch shows where it lies.
    void ExpectScreen(const Screen& expected)
    {
        e2e::WaitForPane(
            Tmux, [&](const std::string&) { return MatchesScreen(Shown(), expected); }, WineDeadline);
        ExpectSameScreen(Shown(), expected);
    }
    // The program has ended with the code, and the console shows its own screen
    // buffer again, with the cursor, and nothing of the menu. The pane's shell waits
    // then, so that the pane's cursor is the one the program left.
    void ExpectExit(int code)
    {
        ASSERT_TRUE(e2e::WaitForPane(
            Tmux, [&](const std::string&) { return e2e::CaptureHistory(Tmux).find("EXIT=") != std::string::npos; },
            WineDeadline))
            << e2e::CapturePane(Tmux);
        std::string history = e2e::CaptureHistory(Tmux);
        EXPECT_NE(history.find("EXIT=" + std::to_string(code) + "\n"), std::string::npos) << history;
        EXPECT_TRUE(e2e::WaitForPane(
            Tmux, [](const std::string& pane) { return pane.find(RunEntry) == std::string::npos; }, WineDeadline))
            << e2e::CapturePane(Tmux);
        // tmux reads what the console wrote in its own time, so the cursor is waited
        // for like the screen.
        auto cursorShown = [&](const std::string&) {
            return e2e::RunTmux(Tmux, {"display-message", "-p", "#{cursor_flag}"}).Output == "1\n";
        };
        EXPECT_TRUE(e2e::WaitForPane(Tmux, cursorShown, WineDeadline)) << "the cursor stays hidden";
    }

    // The screen of the headless machine after the keys, from the start of the shell
    // in the disk's folder (the menu or the viewer).
    Screen Reference(const std::vector<uint16_t>& keys)
    {
        fs::path previous = fs::current_path();
        fs::current_path(Disk.Path);
        testing_support::StartShell();
        for (uint16_t key : keys) QueueKey(key);
        Screen screen;
        QueueAction([&] { screen = HeadlessScreen(); });
        // Out of the viewer, if it shows, and out of the menu.
        QueueKey(input::KeyEsc);
        QueueKey(input::KeyEsc);
        shell::RunMenu();
        platform::CloseAllFiles();
        fs::current_path(previous);
        return screen;
    }

    // The console host is held back from here on, as on a busy machine. The tests that
    // do so skip where it could not be let go again.
    void StallConsoleHost()
    {
        std::string pane = e2e::RunTmux(Tmux, {"display-message", "-p", "#{pane_pid}"}).Output;
        ASSERT_TRUE(e2e::StallConsoleHost(Stall, static_cast<pid_t>(std::atol(pane.c_str()))));
    }

    StandardError ErrorsGo = StandardError::File;
    DiskCopy Disk;
    e2e::TmuxServer Tmux;
    e2e::ConsoleHostStall Stall;
};

TEST_F(WineConsole, TheMenuShowsTheCellsAndColoursOfVideoMemory)
{
    StartMenu();
    ExpectScreen(Reference({}));
    Keys({"Escape"});
    ExpectExit(0);
}

// The viewer drops keys typed ahead, so each key goes in once the screen shows what
// the one before did.
TEST_F(WineConsole, TheViewerPagesAFile)
{
    StartMenu();
    struct Step {
        std::string Key;
        uint16_t Code;
    };
    std::vector<uint16_t> typed;
    for (const Step& step : {Step{"Up", input::KeyUp}, Step{"Enter", input::KeyEnter}, Step{"PageDown", input::KeyPgDn},
                             Step{"PageDown", input::KeyPgDn}, Step{"Down", input::KeyDown},
                             Step{"PageUp", input::KeyPgUp}, Step{"Up", input::KeyUp}}) {
        Keys({step.Key});
        typed.push_back(step.Code);
        SCOPED_TRACE("after " + step.Key);
        ExpectScreen(Reference(typed));
    }
    Keys({"Escape"});
    ASSERT_TRUE(e2e::WaitForPaneText(Tmux, RunEntry, WineDeadline)) << e2e::CapturePane(Tmux);
    Keys({"Escape"});
    ExpectExit(0);
}

// A console smaller than the screen shows the notice in its place; no key acts on
// the hidden menu (Enter would run the game), and Esc leaves.
TEST_F(WineConsole, ASmallConsoleShowsTheNoticeAndOnlyEscActs)
{
    const int rows = 20, columns = 60;
    Start("", "", rows, columns);
    std::vector<platform::NoticeRow> notice = platform::SizeNotice(columns, rows);
    ASSERT_FALSE(notice.empty());
    auto noticeShown = [&](const std::string&) {
        for (const platform::NoticeRow& row : notice) {
            std::string shown = e2e::PaneRow(Tmux, row.Row + 1);
            if (shown.find(row.Text) != static_cast<size_t>(row.Column)) return false;
        }
        return PaneIsRaw(Tmux);
    };
    ASSERT_TRUE(WaitForFirstScreen(noticeShown)) << e2e::CapturePane(Tmux);
    EXPECT_EQ(e2e::CapturePane(Tmux).find(RunEntry), std::string::npos);
    Keys({"Enter", "Down", "F5", "Escape"});
    ExpectExit(0);
}

// Where the console of the running vrshell.exe has its cursor: "column,row,visible"
// (0-based, 1 or 0), as a second program attached to that console reads it, since
// wine's console does not move the terminal's cursor while it hides its own.
std::string ConsoleCursor()
{
    std::string command = e2e::WineCommand(e2e::ShellQuoted(VRSHELL_CONSOLE_CURSOR_EXE)) + " 2>&1";
    FILE* reader = popen(command.c_str(), "r");
    if (reader == nullptr) return "";
    std::string out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, reader)) out.append(buffer, n);
    pclose(reader);
    return out;
}

// The console's hidden cursor rests on the highlighted entry's first character after
// every key, where screen readers read.
TEST_F(WineConsole, TheHiddenCursorRestsOnTheHighlightedEntry)
{
    const testing_support::MenuLayout& layout = testing_support::DiskLayout();
    auto entryStart = [&](int entry) {
        std::string text = entry <= layout.ItemCount       ? std::string(testing_support::DiskItem(entry).Title)
                           : entry == layout.ItemCount + 1 ? RunEntry
                                                           : "<< Exit >>";
        return std::to_string(testing_support::CentredColumn(text) - 1) + "," +
               std::to_string(layout.EntryRows[static_cast<std::size_t>(entry - 1)] - 1) + ",0\n";
    };
    const struct {
        const char* Key;
        int Entry;
    } walk[] = {{"", layout.ItemCount + 1},
                {"Up", layout.ItemCount},
                {"Down", layout.ItemCount + 1},
                {"Down", layout.ItemCount + 2},
                {"Down", 1},
                {"Tab", 2},
                {"BSpace", 1}};
    StartMenu();
    for (const auto& step : walk) {
        if (*step.Key != 0) Keys({step.Key});
        std::string at;
        EXPECT_TRUE(e2e::WaitForPane(
            Tmux,
            [&](const std::string&) {
                at = ConsoleCursor();
                return at == entryStart(step.Entry);
            },
            WineDeadline))
            << "after " << (*step.Key != 0 ? step.Key : "the start") << ": the console's cursor is " << at;
    }
    Keys({"Escape"});
    ExpectExit(0);
}

// The error tone goes to Beep, which wine turns into the terminal's bell.
TEST_F(WineConsole, AnUnboundKeySoundsTheToneAndTheMenuGoesOn)
{
    StartMenu();
    auto bell = [&] { return e2e::RunTmux(Tmux, {"display-message", "-p", "#{window_bell_flag}"}).Output; };
    EXPECT_EQ(bell(), "0\n");
    Keys({"F1"});
    EXPECT_TRUE(e2e::WaitForPane(
        Tmux, [&](const std::string&) { return bell() == "1\n"; }, WineDeadline));
    Keys({"Enter"});
    ExpectExit(1);
}

struct KeyScript {
    const char* Name;
    std::vector<std::string> Keys;
    int ExitCode;
};

class WineConsoleKeys : public WineConsole, public ::testing::WithParamInterface<KeyScript> {};

// Keys as tmux sends them reach the console as key events with the PC's scan codes;
// Ctrl+C reaches the console's control handler.
TEST_P(WineConsoleKeys, ChooseTheExitCode)
{
    StartMenu();
    Keys(GetParam().Keys);
    ExpectExit(GetParam().ExitCode);
}

// Wine's console takes the change back to the console's own buffer as a request that
// its host carries out later, and drops the requests still waiting once no program is
// left on the console. However late the host comes to it, the screen and its cursor
// are back before the program has ended.
TEST_P(WineConsoleKeys, AConsoleHostHeldBackStillGetsTheScreenBack)
{
    if (!e2e::MayLetGo()) GTEST_SKIP() << NoStall;
    StartMenu();
    StallConsoleHost();
    Keys(GetParam().Keys);
    ExpectExit(GetParam().ExitCode);
}

INSTANTIATE_TEST_SUITE_P(Scripts, WineConsoleKeys,
                         ::testing::Values(KeyScript{"EnterOnRunRuns", {"Enter"}, 1},
                                           KeyScript{"EscLeaves", {"Escape"}, 0},
                                           KeyScript{"DownThenEnterIsExit", {"Down", "Enter"}, 0},
                                           KeyScript{"TabThenBackspaceIsRun", {"Tab", "BSpace", "Enter"}, 1},
                                           KeyScript{"CtrlCIsABreak", {"Up", "C-c"}, 255}),
                         testing_support::CaseName());

// /VER writes its lines to the console, or as bytes with DOS line ends where standard
// output is a file, or ends with 254 where they cannot be written.
TEST_F(WineConsole, VerWritesTheVersionLines)
{
    testing_support::StartShell({"/VER"});
    EXPECT_EQ(testing_support::ExitCodeOf(shell::MainBody), 0);
    std::string text = ConsoleOutput(), dosText;
    for (char c : text) dosText += c == '\n' ? std::string("\r\n") : std::string(1, c);

    Start("/VER");
    ExpectExit(0);
    std::string history = e2e::CaptureHistory(Tmux);
    EXPECT_NE(history.find(testing_support::VersionLine()), std::string::npos) << history;
    KillTmux(Tmux);

    Start("/VER > version.txt");
    ExpectExit(0);
    EXPECT_EQ(BytesOf(Disk.Path / "version.txt"), dosText);
    KillTmux(Tmux);

    // An answer nobody got does not end with 0.
    Start("/VER > /dev/full");
    ExpectExit(254);
    EXPECT_EQ(Errors().find("vrshell: cannot write the text: "), 0u) << Errors();
}

// Without a console to read keys from, the launcher ends at once, and says why: its
// standard input is no console, or it has no console at all (none of its standard
// files is a terminal, so wine gives it none).
TEST_F(WineConsole, WithoutConsoleInputItEndsWith254AndSaysWhy)
{
    struct Case {
        const char* Redirections;
        const char* Line;
    };
    for (const Case& c :
         {Case{"< /dev/null", "vrshell: standard input must be a console to show the screen: invalid handle\r\n"},
          Case{"< /dev/null > /dev/null", "vrshell: there is no console to show the screen on: invalid handle\r\n"}}) {
        SCOPED_TRACE(c.Redirections);
        Start(c.Redirections);
        ExpectExit(254);
        EXPECT_EQ(Errors(), c.Line);
        KillTmux(Tmux);
    }
}

// The printout has ended once neither its question nor its box shows: until then it
// reads the keys typed (an Esc stops it), and none reaches the viewer.
bool PrintoutOver(const std::string& pane)
{
    return pane.find("Try again?") == std::string::npos && pane.find("Printing...") == std::string::npos;
}

// A printer that is not there asks; once it is there, Y prints the whole file.
TEST_F(WineConsole, APrintoutGoesToAFileOnceThePrinterIsThere)
{
    fs::path reference = Disk.Path / "reference.prn", printout = Disk.Path / "printout.prn";
    std::ofstream(reference).flush();
    setenv("VRSHELL_LPT1", reference.c_str(), 1);
    Reference({input::KeyUp, input::KeyEnter, input::KeyF5, input::KeyEnter});
    unsetenv("VRSHELL_LPT1");
    ASSERT_GT(BytesOf(reference).size(), 1000u);

    StartMenu("VRSHELL_LPT1=" + e2e::ShellQuoted(WindowsPath(printout)));
    ASSERT_NO_FATAL_FAILURE(PrintUntilTheQuestion());
    EXPECT_NE(e2e::CapturePane(Tmux).find("Paper out or printer not ready."), std::string::npos);
    std::ofstream(printout).flush();
    Keys({"y"});
    ASSERT_TRUE(e2e::WaitForPane(Tmux, PrintoutOver, WineDeadline)) << e2e::CapturePane(Tmux);
    Keys({"Escape"});
    ASSERT_TRUE(e2e::WaitForPaneText(Tmux, RunEntry, WineDeadline)) << e2e::CapturePane(Tmux);
    Keys({"Escape"});
    ExpectExit(0);
    EXPECT_EQ(BytesOf(printout), BytesOf(reference));
    // Why the first try failed, told once the console is given back.
    EXPECT_EQ(Errors().find("vrshell: printing to " + WindowsPath(printout) + " failed: "), 0u) << Errors();
}

// The line that tells why a printout failed is written to the console once it shows
// its own screen again, as the program ends; it reaches the console however late the
// console host comes to it.
TEST_F(WineConsole, AFaultLineReachesAConsoleHostHeldBack)
{
    if (!e2e::MayLetGo()) GTEST_SKIP() << NoStall;
    ErrorsGo = StandardError::Console;
    fs::path missing = Disk.Path / "missing.prn";
    StartMenu("VRSHELL_LPT1=" + e2e::ShellQuoted(WindowsPath(missing)));
    ASSERT_NO_FATAL_FAILURE(PrintUntilTheQuestion());
    Keys({"n"});
    ASSERT_TRUE(e2e::WaitForPane(Tmux, PrintoutOver, WineDeadline)) << e2e::CapturePane(Tmux);
    Keys({"Escape"});
    ASSERT_TRUE(e2e::WaitForPaneText(Tmux, RunEntry, WineDeadline)) << e2e::CapturePane(Tmux);
    StallConsoleHost();
    Keys({"Escape"});
    ExpectExit(0);
    std::string history = e2e::CaptureHistory(Tmux);
    EXPECT_NE(history.find("vrshell: printing to " + WindowsPath(missing) + " failed: "), std::string::npos) << history;
}

// The sample disk's batch file, run by wine's cmd from a copy of the disk next to a
// build folder, as in the source tree.
struct BatchCase {
    const char* Name;
    std::string Arguments;
    std::vector<std::string> Keys;  // typed once the menu shows; none: no menu
    std::string Said;               // what the batch file or the launcher says, if anything
    int ExitCode;
};

class PlayBat : public WineConsole, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(PlayBat, BranchesOnTheLaunchersErrorlevel)
{
    const BatchCase& c = GetParam();
    fs::path disk = Disk.Path / "disk", build = Disk.Path / "build" / "windows";
    fs::create_directories(disk);
    fs::create_directories(build);
    fs::copy_file(fs::path(VRSHELL_SOURCE_DIR) / "disk" / "play.bat", disk / "play.bat");
    fs::rename(Disk.Path / "INSTRUCT.TXT", disk / "INSTRUCT.TXT");
    fs::create_symlink(VRSHELL_WINDOWS_EXE, build / "vrshell.exe");

    e2e::TmuxOptions options;
    options.Command = e2e::BatchCommand(disk / "play.bat", c.Arguments);
    Launch(options);
    if (!c.Keys.empty()) {
        WaitForMenu();
        Keys(c.Keys);
    }
    ExpectExit(c.ExitCode);
    std::string history = e2e::CaptureHistory(Tmux);
    if (!c.Said.empty()) {
        EXPECT_NE(history.find(c.Said), std::string::npos) << history;
    }
    if (c.Keys != std::vector<std::string>{"Enter"}) {
        EXPECT_EQ(history.find("would start now"), std::string::npos) << history;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PlayBat,
    ::testing::Values(BatchCase{"RunStartsTheGame", "", {"Enter"}, "The game would start now.", 0},
                      BatchCase{"ExitEnds", "", {"Escape"}, "", 0},
                      BatchCase{"ArgumentsGoToTheLauncher", "/VER", {}, testing_support::VersionLine(), 0},
                      // Without a console to show the screen on, the launcher ends with 254.
                      BatchCase{"AFailureIsReported",
                                "< /dev/null",
                                {},
                                "play.bat: the launcher stopped on an internal failure (exit code 254).",
                                254}),
    testing_support::CaseName());

}  // namespace
