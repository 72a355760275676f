// The real program inside tmux and GNU screen, the terminal multiplexers its users are
// most likely to run it in: keys as tmux sends them for its own TERM, the screen as
// tmux keeps it, mouse clicks through tmux's mouse handling, and the main screen
// given back when the program ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/support/disk_copy.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/tmux_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/screen_server.h"

namespace {

namespace fs = std::filesystem;
using e2e::DiskCopy;
using testing_support::BytesOf;
using testing_support::CentredColumn;
using testing_support::DiskLayout;

const std::string RunEntry = testing_support::RunEntryText();
const std::string Program(shell::DiskProgram);
constexpr std::string_view PromptMarker = "BEFORE-VRSHELL";

int ItemRow(int item) { return DiskLayout().EntryRows[static_cast<std::size_t>(item - 1)]; }
int RunRow() { return ItemRow(DiskLayout().ItemCount + 1); }
int ExitRow() { return DiskLayout().EntryRows.back(); }

// What a user's shell does around the program: something printed before it, and
// its exit code shown after it.
std::string CommandAround(const std::string& program)
{
    return "echo " + std::string(PromptMarker) + "; " + e2e::ShellQuoted(program) + "; echo EXIT=$?";
}

// The 1-based column at which text starts in a row of UTF-8 cells, 0 when absent.
int ColumnOf(const std::string& row, std::string_view text)
{
    size_t at = row.find(text);
    if (at == std::string::npos) return 0;
    int column = 1;
    for (size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
    return column;
}

class TmuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(Disk.Path.empty());
    }

    e2e::TmuxOptions Options(const std::string& term = "tmux-256color", int rows = 25, int columns = 80)
    {
        e2e::TmuxOptions options;
        options.Command = CommandAround(VRSHELL_BINARY);
        options.WorkingDirectory = Disk.Path;
        options.Term = term;
        options.Rows = rows;
        options.Columns = columns;
        return options;
    }

    // The program has ended with the code, and the pane shows the shell's screen
    // from before it, with nothing of the menu left.
    void ExpectEndedAndRestored(int code)
    {
        ASSERT_TRUE(e2e::WaitForPaneDead(Tmux)) << e2e::CapturePane(Tmux);
        std::string screen = e2e::CaptureHistory(Tmux);
        EXPECT_NE(screen.find(PromptMarker), std::string::npos) << screen;
        EXPECT_NE(screen.find("EXIT=" + std::to_string(code) + "\n"), std::string::npos) << screen;
        EXPECT_EQ(screen.find(Program), std::string::npos) << screen;
        EXPECT_EQ(e2e::RunTmux(Tmux, {"display-message", "-p", "#{alternate_on}"}).Output, "0\n");
    }

    DiskCopy Disk;
    e2e::TmuxServer Tmux;
};

struct TerminalCase {
    const char* Term;
    int Rows, Columns;
};

void PrintTo(const TerminalCase& terminal, std::ostream* out)
{
    *out << terminal.Term << " " << terminal.Columns << "x" << terminal.Rows;
}

class TmuxTerminalTest : public TmuxTest, public ::testing::WithParamInterface<TerminalCase> {};

// The menu lands centred in the window, the keys tmux sends for the pane's TERM
// arrive, and the program gives the main screen back when it ends.
TEST_P(TmuxTerminalTest, MenuIsCentredAndKeysWork)
{
    const TerminalCase& terminal = GetParam();
    ASSERT_TRUE(e2e::StartTmux(Tmux, Options(terminal.Term, terminal.Rows, terminal.Columns)));
    ASSERT_TRUE(e2e::WaitForPaneText(Tmux, RunEntry)) << e2e::CapturePane(Tmux);

    int top = (terminal.Rows - 25) / 2, left = (terminal.Columns - 80) / 2;
    const std::string from = "from " + std::string(shell::DiskPublisher);
    EXPECT_EQ(ColumnOf(e2e::PaneRow(Tmux, top + 2), Program), left + CentredColumn(Program));
    EXPECT_EQ(ColumnOf(e2e::PaneRow(Tmux, top + 3), from), left + CentredColumn(from));
    EXPECT_EQ(ColumnOf(e2e::PaneRow(Tmux, top + 7), "Use the arrows to select a choice, and press ENTER."), left + 15);
    for (int item = 1; item <= DiskLayout().ItemCount; ++item) {
        const std::string_view title = testing_support::DiskItem(item).Title;
        EXPECT_EQ(ColumnOf(e2e::PaneRow(Tmux, top + ItemRow(item)), title), left + CentredColumn(title));
    }
    EXPECT_EQ(ColumnOf(e2e::PaneRow(Tmux, top + RunRow()), RunEntry), left + CentredColumn(RunEntry));
    EXPECT_EQ(ColumnOf(e2e::PaneRow(Tmux, top + ExitRow()), "<< Exit >>"), left + 36);
    if (top > 0) {
        EXPECT_EQ(e2e::PaneRow(Tmux, top).find_first_not_of(" \n"), std::string::npos);
    }

    // Up reaches the last item, End Exit, and Up from there Run; without End a second
    // Up would reach another entry. Each key goes in its own command, as typed.
    for (const char* key : {"Up", "End", "Up", "Enter"}) e2e::SendKeys(Tmux, {key});
    ExpectEndedAndRestored(1);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxTerminalTest,
                         ::testing::Values(TerminalCase{"tmux-256color", 25, 80},
                                           TerminalCase{"screen-256color", 25, 80}, TerminalCase{"screen", 25, 80},
                                           TerminalCase{"tmux-256color", 30, 100},
                                           TerminalCase{"tmux-256color", 31, 121}),
                         [](const auto& test) {
                             std::string name = test.param.Term;
                             std::erase(name, '-');
                             return name + "_" + std::to_string(test.param.Columns) + "x" +
                                    std::to_string(test.param.Rows);
                         });

struct KeyScript {
    const char* Name;
    std::vector<std::string> Keys;
    int ExitCode;
};

void PrintTo(const KeyScript& script, std::ostream* out)
{
    *out << script.Name << ": ";
    for (const std::string& key : script.Keys) *out << key << " ";
    *out << "-> " << script.ExitCode;
}

class TmuxKeyTest : public TmuxTest, public ::testing::WithParamInterface<KeyScript> {};

TEST_P(TmuxKeyTest, KeysChooseTheExitCode)
{
    ASSERT_TRUE(e2e::StartTmux(Tmux, Options()));
    ASSERT_TRUE(e2e::WaitForPaneText(Tmux, RunEntry)) << e2e::CapturePane(Tmux);
    for (const std::string& key : GetParam().Keys) e2e::SendKeys(Tmux, {key});
    ExpectEndedAndRestored(GetParam().ExitCode);
}

// The keys, each as often as the menu's items make it needed to reach the entry.
std::vector<std::string> Keys(std::initializer_list<std::pair<const char*, int>> presses)
{
    std::vector<std::string> keys;
    for (const auto& [key, times] : presses) keys.insert(keys.end(), static_cast<std::size_t>(times), key);
    return keys;
}

const int Items = testing_support::DiskItemCount();

INSTANTIATE_TEST_SUITE_P(
    Scripts, TmuxKeyTest,
    ::testing::Values(KeyScript{"EscapeLeaves", {"Escape"}, 0}, KeyScript{"EnterRuns", {"Enter"}, 1},
                      KeyScript{"DownReachesExit", {"Down", "Enter"}, 0},
                      KeyScript{"UpPastTheItemsWrapsToExit", Keys({{"Up", Items + 1}, {"Enter", 1}}), 0},
                      KeyScript{"DownAllTheWayRoundIsRun", Keys({{"Down", Items + 2}, {"Enter", 1}}), 1},
                      KeyScript{"HomeThenDownPastTheItemsIsRun", Keys({{"Home", 1}, {"Down", Items}, {"Enter", 1}}), 1},
                      KeyScript{"PageDownPageUpThenDownIsRun",
                                Keys({{"PageDown", 1}, {"PageUp", 1}, {"Down", Items}, {"Enter", 1}}), 1},
                      KeyScript{"TabThenBackspaceIsRun", {"Tab", "BSpace", "Enter"}, 1}),
    testing_support::CaseName());

// A session with a client attached, as a user sits at it: the client runs in a
// pseudo-terminal whose emulator shows what tmux drew, and clicks go into the client
// as the outer terminal would send them, so tmux's own mouse handling passes them on.
class TmuxClientTest : public TmuxTest {
protected:
    void Attach()
    {
        ASSERT_TRUE(e2e::StartTmux(Tmux, Options()));
        std::vector<std::string> command = e2e::AttachCommand(Tmux);
        e2e::SessionOptions options;
        options.Program = command.front();
        options.Args.assign(command.begin() + 1, command.end());
        ASSERT_TRUE(e2e::StartSession(Client, options));
        ASSERT_TRUE(e2e::WaitForText(Client, RunEntry)) << e2e::ScreenText(Client);
    }

    void Click(int row, int column)
    {
        e2e::Send(Client, e2e::SgrMousePress(0, column, row));
        e2e::Send(Client, e2e::SgrMouseRelease(0, column, row));
    }

    bool Highlighted(int row, int foreground)
    {
        return e2e::WaitUntil(Client, [&](e2e::PtySession& s) {
            for (int column : {15, 40, 66}) {
                e2e::CellInfo cell = e2e::CellAt(s, row, column);
                if (cell.ForegroundIndex != foreground || cell.BackgroundIndex != 0) return false;
            }
            return e2e::CellAt(s, row, 14).BackgroundIndex == 7 && e2e::CellAt(s, row, 67).BackgroundIndex == 7;
        });
    }

    e2e::PtySession Client;
};

TEST_F(TmuxClientTest, ColoursReachTheClient)
{
    Attach();
    EXPECT_TRUE(Highlighted(RunRow(), 11)) << "Run entry: yellow on black";
    e2e::CellInfo title = e2e::CellAt(Client, 2, CentredColumn(Program));
    EXPECT_EQ(title.Glyph, Program.substr(0, 1));
    EXPECT_EQ(title.ForegroundIndex, 14);
    EXPECT_EQ(title.BackgroundIndex, 4);
    e2e::CellInfo exit = e2e::CellAt(Client, ExitRow(), 36);
    EXPECT_EQ(exit.ForegroundIndex, 1);
    EXPECT_EQ(exit.BackgroundIndex, 7);
    e2e::SendKeys(Tmux, {"Up"});
    EXPECT_TRUE(Highlighted(ItemRow(DiskLayout().ItemCount), 14)) << "instruction item: light cyan on black";
    EXPECT_EQ(e2e::CellAt(Client, RunRow(), 40).BackgroundIndex, 7);
}

// A click on another entry moves the highlight there; a click on the highlighted
// entry activates it.
TEST_F(TmuxClientTest, ClicksGoThroughTmux)
{
    Attach();
    ASSERT_TRUE(e2e::WaitUntil(Client, [](e2e::PtySession& s) { return e2e::Terminal(s).MouseMode != 0; }))
        << "tmux did not turn on mouse reporting in its client";
    Click(ExitRow(), 40);
    ASSERT_TRUE(Highlighted(ExitRow(), 11)) << e2e::ScreenText(Client);
    Click(ItemRow(1), 20);
    ASSERT_TRUE(Highlighted(ItemRow(1), 14)) << e2e::ScreenText(Client);
    Click(RunRow(), 60);
    ASSERT_TRUE(Highlighted(RunRow(), 11)) << e2e::ScreenText(Client);
    Click(RunRow(), 60);
    ExpectEndedAndRestored(1);
}

// A cell of the pane, 1-based.
struct PaneCell {
    int Column = 0, Row = 0;
};

std::ostream& operator<<(std::ostream& out, const PaneCell& cell)
{
    return out << "column " << cell.Column << ", row " << cell.Row;
}

PaneCell CursorOf(e2e::TmuxServer& tmux)
{
    std::string at = e2e::RunTmux(tmux, {"display-message", "-p", "#{cursor_x},#{cursor_y}"}).Output;
    size_t comma = at.find(',');
    if (comma == std::string::npos) return {};
    return {std::stoi(at.substr(0, comma)) + 1, std::stoi(at.substr(comma + 1)) + 1};
}

// The first character of the pane's first line that is not blank.
PaneCell FirstTextOf(e2e::TmuxServer& tmux)
{
    std::string pane = e2e::CapturePane(tmux);
    int row = 1;
    for (size_t start = 0; start < pane.size(); ++row) {
        size_t end = pane.find('\n', start);
        std::string line = pane.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t text = line.find_first_not_of(' ');
        if (text != std::string::npos) return {static_cast<int>(text) + 1, row};
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// One step of a user's walk: what tmux is told, then where the hidden cursor must rest.
struct CursorStep {
    const char* Name;
    std::vector<std::string> Command;  // a tmux command
    std::function<PaneCell(e2e::TmuxServer&)> Focus;
};

PaneCell EntryStart(int entry, std::string_view text) { return {CentredColumn(text), ItemRow(entry)}; }

std::vector<std::string> Keys(std::vector<std::string> keys)
{
    keys.insert(keys.begin(), "send-keys");
    return keys;
}

// The menu, the viewer, its help panel, a message box and the size notice, one step
// after the other: the cursor stays hidden, and after each step it rests where a
// screen reader has to read.
TEST_F(TmuxTest, TheHiddenCursorRestsOnTheFocusAfterEveryStep)
{
    const int item = testing_support::TextItem();
    if (item == 0) GTEST_SKIP() << "every item of the disk is \"!\"";
    std::string text;
    for (int n = 1; n <= 100; ++n) text += "line " + std::to_string(n) + " of the walk\r\n";
    std::ofstream(Disk.Path / std::string(testing_support::DiskItem(item).File), std::ios::binary) << text;
    const std::string title(testing_support::DiskItem(item).Title);
    const int items = DiskLayout().ItemCount;
    std::vector<std::string> toItem = {"Home"};
    toItem.insert(toItem.end(), static_cast<std::size_t>(item - 1), "Down");
    const PaneCell page{1, 4};
    auto at = [](PaneCell cell) { return [cell](e2e::TmuxServer&) { return cell; }; };
    const std::string lastItem(testing_support::DiskItem(items).Title);
    // A step of the wheel towards the user, in the mouse reports the menu has asked for.
    const std::vector<std::string> wheelDown = {"send-keys", "-H", "1b", "5b", "3c", "36",
                                                "35",        "3b", "31", "3b", "31", "4d"};
    const CursorStep steps[] = {
        {"Up", Keys({"Up"}), at(EntryStart(items, lastItem))},
        {"End", Keys({"End"}), at(EntryStart(items + 2, "<< Exit >>"))},
        {"WheelDownWrapsToTheFirst", wheelDown, at(EntryStart(1, testing_support::DiskItem(1).Title))},
        {"Run", Keys({"End", "Up"}), at(EntryStart(items + 1, RunEntry))},
        {"TheTextItem", Keys(toItem), at(EntryStart(item, title))},
        {"ViewerPage", Keys({"Enter"}), at(page)},
        {"ViewerDown", Keys({"Down"}), at(page)},
        {"ViewerPageDown", Keys({"PageDown"}), at(page)},
        {"HelpPanel", Keys({"F1"}), at({15, 5})},
        {"HelpClosed", Keys({"Enter"}), at(page)},
        {"GetPrinterReady", Keys({"F5"}), at({CentredColumn("Get printer ready.", 40, 40), 12})},
        {"BoxAnswered", Keys({"Escape"}), at(page)},
        {"SizeNotice", {"resize-window", "-x", "60", "-y", "20"}, FirstTextOf},
        {"WindowBigAgain", {"resize-window", "-x", "80", "-y", "25"}, at(page)},
        {"BackInTheMenu", Keys({"Escape"}), at(EntryStart(item, title))},
    };
    ASSERT_TRUE(e2e::StartTmux(Tmux, Options()));
    ASSERT_TRUE(e2e::WaitForPaneText(Tmux, RunEntry)) << e2e::CapturePane(Tmux);
    PaneCell seen;
    const PaneCell run = EntryStart(items + 1, RunEntry);
    EXPECT_TRUE(e2e::WaitForPane(Tmux,
                                 [&](const std::string&) {
                                     seen = CursorOf(Tmux);
                                     return seen.Column == run.Column && seen.Row == run.Row;
                                 }))
        << "at the start: " << seen;
    for (const CursorStep& step : steps) {
        // Every step changes what the pane shows, in its characters or its colours.
        std::string before = e2e::CapturePane(Tmux, true);
        e2e::RunTmux(Tmux, step.Command);
        ASSERT_TRUE(e2e::WaitForPane(Tmux, [&](const std::string&) { return e2e::CapturePane(Tmux, true) != before; }))
            << step.Name << ": the pane did not change\n"
            << before;
        PaneCell expected{};
        EXPECT_TRUE(e2e::WaitForPane(Tmux,
                                     [&](const std::string&) {
                                         expected = step.Focus(Tmux);
                                         seen = CursorOf(Tmux);
                                         return seen.Column == expected.Column && seen.Row == expected.Row;
                                     }))
            << step.Name << ": the cursor is at " << seen << ", not at " << expected << "\n"
            << e2e::CapturePane(Tmux);
        EXPECT_EQ(e2e::RunTmux(Tmux, {"display-message", "-p", "#{cursor_flag}"}).Output, "0\n") << step.Name;
    }
    e2e::SendKeys(Tmux, {"Escape"});
    ExpectEndedAndRestored(0);
}

constexpr const char* GnuScreenProgram = "/usr/bin/screen";

// GNU screen, attached in a pseudo-terminal as a user runs it, with its own sockets
// and settings, running the program by /bin/sh in its window; the program's exit
// code goes to the file "result", and the shell then runs what "after" adds. Screen
// passes the first frame on in pieces, so the menu counts as shown once its last
// entry is.
bool StartGnuScreen(e2e::PtySession& session, const fs::path& disk, const testing_support::ScreenServers& screens,
                    const std::string& settings, const std::string& after = "")
{
    fs::path config = disk / "screenrc";
    std::ofstream(config) << "startup_message off\ndeflogin off\nterm screen-256color\nvbell off\n" << settings;
    e2e::SessionOptions options;
    options.Program = GnuScreenProgram;
    options.Args = {
        "-c",
        config.string(),
        "-S",
        "vrshell-e2e-" + std::to_string(getpid()),
        "/bin/sh",
        "-c",
        e2e::ShellQuoted(VRSHELL_BINARY) + "; echo EXIT=$? > " + e2e::ShellQuoted((disk / "result").string()) + after};
    options.WorkingDirectory = disk;
    options.Environment = {"SCREENDIR=" + screens.SocketFolder.string()};
    return e2e::StartSession(session, options) && e2e::WaitUntil(session, [](e2e::PtySession& s) {
               return e2e::RowText(s, RunRow()).find(RunEntry) != std::string::npos &&
                      e2e::CellAt(s, ExitRow(), 40).BackgroundIndex == 7;
           });
}

// Down to the Exit entry and Enter, as the menu is left inside GNU screen: Screen 4.09
// holds back a lone Esc typed while its window has mouse reporting on, until the next
// key comes.
void LeaveThroughExit(e2e::PtySession& session)
{
    e2e::Send(session, "\x1b[B");
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) {
        return e2e::CellAt(s, ExitRow(), 40).BackgroundIndex == 0;
    })) << "Down did not reach the Exit entry";
    e2e::Send(session, "\r");
}

class GnuScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(GnuScreenProgram, X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
        ASSERT_FALSE(Disk.Path.empty());
    }

    DiskCopy Disk;
    testing_support::ScreenServers Screens{Disk.Path / "sockets"};
    e2e::PtySession Session;
};

TEST_F(GnuScreen, MenuShowsAndExitEntryEndsWithZero)
{
    ASSERT_TRUE(StartGnuScreen(Session, Disk.Path, Screens, "")) << e2e::ScreenText(Session);
    EXPECT_EQ(ColumnOf(e2e::RowText(Session, RunRow()), RunEntry), CentredColumn(RunEntry));
    EXPECT_EQ(e2e::CellAt(Session, RunRow(), 40).BackgroundIndex, 0);
    LeaveThroughExit(Session);
    ASSERT_TRUE(e2e::WaitForExit(Session)) << e2e::ScreenText(Session);
    EXPECT_EQ(BytesOf(Disk.Path / "result"), "EXIT=0\n");
}

// With altscreen off, GNU screen ignores the switch to a second screen, so whatever
// the program leaves stays in the window: it must be blank, the cursor top left. The
// window stays open after the program to show it.
TEST_F(GnuScreen, WithoutAltscreenTheWindowIsLeftBlank)
{
    ASSERT_TRUE(StartGnuScreen(Session, Disk.Path, Screens, "altscreen off\n", "; exec cat"))
        << e2e::ScreenText(Session);
    LeaveThroughExit(Session);
    EXPECT_TRUE(e2e::WaitUntil(Session,
                               [&](e2e::PtySession& s) {
                                   const e2e::TerminalState& t = e2e::Terminal(s);
                                   return BytesOf(Disk.Path / "result") == "EXIT=0\n" &&
                                          e2e::ScreenText(s).find_first_not_of(" \n") == std::string::npos &&
                                          t.CursorRow == 1 && t.CursorColumn == 1;
                               }))
        << BytesOf(Disk.Path / "result") << e2e::ScreenText(Session);
}

}  // namespace
