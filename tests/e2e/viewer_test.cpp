// The viewer of the real program in a pseudo-terminal, read back through libvterm:
// what the frame writer's scrolls leave on the terminal, and what a file of terminal
// control sequences shows.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/support/pty_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string RunEntry = testing_support::RunEntryText();
constexpr std::u32string_view KeyLine = U"F1 Help  ↑↓ Scroll  PgUp, PgDn Page  F5 Print  SPACE Return";
constexpr std::u32string_view EndMarker = U" - END OF TEXT - ";
constexpr const char* KeyUp = "\x1b[A";
constexpr const char* KeyDown = "\x1b[B";
constexpr const char* KeyPgDn = "\x1b[6~";
constexpr const char* KeyEnd = "\x1b[F";
constexpr const char* KeyHome = "\x1b[H";

// Palette indexes of the PC colours as the 16-colour terminal shows them.
constexpr int Black = 0, Red = 1, LightGray = 7, LightGreen = 10, White = 15;

constexpr int FirstTextRow = 4, LastTextRow = 22, TextRows = 19, TextColumns = 77, KeyRow = 25;

// Where the 80 x 25 screen stands in the terminal: centred in a larger one.
struct Placement {
    int Rows = 25, Columns = 80;
    int Top = 0, Left = 0;  // terminal cells above and left of the screen
};

Placement PlacementIn(int rows, int columns) { return {rows, columns, (rows - 25) / 2, (columns - 80) / 2}; }

e2e::CellInfo ScreenCell(e2e::PtySession& s, const Placement& p, int row, int column)
{
    return e2e::CellAt(s, p.Top + row, p.Left + column);
}

std::string CodePoint(char32_t c)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    return hex;
}

std::string CellProblem(e2e::PtySession& s, const Placement& p, int row, int column, char32_t glyph, int foreground,
                        int background)
{
    e2e::CellInfo cell = ScreenCell(s, p, row, column);
    if (cell.CodePoint == glyph && cell.ForegroundIndex == foreground && cell.BackgroundIndex == background) return "";
    return "row " + std::to_string(row) + " column " + std::to_string(column) + ": " + CodePoint(cell.CodePoint) + " " +
           std::to_string(cell.ForegroundIndex) + "/" + std::to_string(cell.BackgroundIndex) + ", expected " +
           CodePoint(glyph) + " " + std::to_string(foreground) + "/" + std::to_string(background);
}

// The glyphs from the column on, whatever their colours.
std::string TextProblem(e2e::PtySession& s, const Placement& p, int row, int column, std::u32string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        e2e::CellInfo cell = ScreenCell(s, p, row, column + static_cast<int>(i));
        if (cell.CodePoint != text[i])
            return "row " + std::to_string(row) + " column " + std::to_string(column + static_cast<int>(i)) + ": " +
                   CodePoint(cell.CodePoint) + ", expected " + CodePoint(text[i]);
    }
    return "";
}

// The disk's first text item: the viewer shows it under its title.
const shell::DiskItem& ShownItem() { return testing_support::DiskItem(testing_support::TextItem()); }

// Title bar with its close box, and the key line.
std::string FrameProblem(e2e::PtySession& s, const Placement& p)
{
    const std::u32string title(ShownItem().Title.begin(), ShownItem().Title.end());
    for (int column = 1; column <= 80; ++column) {
        e2e::CellInfo cell = ScreenCell(s, p, 3, column);
        if (cell.BackgroundIndex != Red) return "title bar column " + std::to_string(column) + " not on red";
    }
    for (auto problem : {CellProblem(s, p, 3, 1, U'[', White, Red), CellProblem(s, p, 3, 2, U'■', LightGreen, Red),
                         CellProblem(s, p, 3, 3, U']', White, Red),
                         TextProblem(s, p, 3, testing_support::CentredColumn(ShownItem().Title, 4, 80), title),
                         TextProblem(s, p, KeyRow, 11, KeyLine)})
        if (!problem.empty()) return problem;
    return "";
}

// The scroll bar frame with its arrows and exactly one thumb in the track.
std::string ScrollBarProblem(e2e::PtySession& s, const Placement& p)
{
    int thumbs = 0;
    for (int row = FirstTextRow; row <= LastTextRow; ++row) {
        bool edge = row == FirstTextRow || row == LastTextRow;
        char32_t left = row == FirstTextRow ? U'┌' : row == LastTextRow ? U'└' : U'│';
        char32_t right = row == FirstTextRow ? U'┐' : row == LastTextRow ? U'┘' : U'│';
        char32_t middle = row == FirstTextRow ? U'▲' : U'▼';
        if (!edge && ScreenCell(s, p, row, 79).CodePoint == U'▓') {
            middle = U'▓';
            ++thumbs;
        } else if (!edge) {
            middle = U' ';
        }
        for (auto problem :
             {CellProblem(s, p, row, 78, left, Black, LightGray), CellProblem(s, p, row, 79, middle, Black, LightGray),
              CellProblem(s, p, row, 80, right, Black, LightGray)})
            if (!problem.empty()) return "scroll bar " + problem;
    }
    return thumbs == 1 ? "" : std::to_string(thumbs) + " thumbs in the track";
}

// Everything around a centred screen stays blank black.
std::string SurroundingProblem(e2e::PtySession& s, const Placement& p)
{
    for (int row = 1; row <= p.Rows; ++row)
        for (int column = 1; column <= p.Columns; ++column) {
            bool inside = row > p.Top && row <= p.Top + 25 && column > p.Left && column <= p.Left + 80;
            if (inside) continue;
            e2e::CellInfo cell = e2e::CellAt(s, row, column);
            if (cell.CodePoint != U' ' || cell.BackgroundIndex != Black)
                return "terminal row " + std::to_string(row) + " column " + std::to_string(column) +
                       " around the screen is not blank black";
        }
    return "";
}

// One text row: a space, the line's characters and a space in the line's colour, the
// rest of the text area black on light gray.
std::string TextRowProblem(e2e::PtySession& s, const Placement& p, int row, std::u32string_view line, int foreground)
{
    int lineEnd = static_cast<int>(line.size()) + 2;
    for (int column = 1; column <= TextColumns; ++column) {
        char32_t glyph = column >= 2 && column < lineEnd ? line[static_cast<size_t>(column - 2)] : U' ';
        std::string problem = CellProblem(s, p, row, column, glyph, column <= lineEnd ? foreground : Black, LightGray);
        if (!problem.empty()) return problem;
    }
    return "";
}

// A long text of numbered lines of different lengths; every fifth line is marked red.
constexpr int NumberedLines = 120;

std::u32string ShownLine(int n)
{
    std::u32string line = U"line " + std::u32string(1, U'0' + n / 100) + std::u32string(1, U'0' + n / 10 % 10) +
                          std::u32string(1, U'0' + n % 10) + U" ";
    for (int i = 0; i < n % 8; ++i) line += U"abcdefg ";
    return line;
}

bool RedLine(int n) { return n % 5 == 0; }

std::string NumberedText()
{
    std::string text;
    for (int n = 1; n <= NumberedLines; ++n) {
        for (char32_t c : ShownLine(n)) text += static_cast<char>(c);
        text += RedLine(n) ? "^1\r\n" : "\r\n";
    }
    return text;
}

// The viewer's page with numbered line `top` on its first text row, checked cell by cell.
std::string PageProblem(e2e::PtySession& s, const Placement& p, int top)
{
    for (int r = 0; r < TextRows; ++r) {
        int n = top + r;
        std::string problem = TextRowProblem(s, p, FirstTextRow + r, ShownLine(n), RedLine(n) ? Red : Black);
        if (!problem.empty()) return "line " + std::to_string(n) + ": " + problem;
    }
    for (auto problem : {ScrollBarProblem(s, p), FrameProblem(s, p), SurroundingProblem(s, p)})
        if (!problem.empty()) return problem;
    return "";
}

using Snapshot = std::vector<e2e::CellInfo>;

Snapshot TakeSnapshot(e2e::PtySession& s, const Placement& p)
{
    Snapshot cells;
    for (int row = 1; row <= p.Rows; ++row)
        for (int column = 1; column <= p.Columns; ++column) cells.push_back(e2e::CellAt(s, row, column));
    return cells;
}

bool SameCell(const e2e::CellInfo& a, const e2e::CellInfo& b)
{
    return a.CodePoint == b.CodePoint && a.ForegroundIndex == b.ForegroundIndex &&
           a.BackgroundIndex == b.BackgroundIndex && a.Foreground == b.Foreground && a.Background == b.Background &&
           a.DefaultForeground == b.DefaultForeground && a.DefaultBackground == b.DefaultBackground &&
           a.Bold == b.Bold && a.Underline == b.Underline && a.Blink == b.Blink && a.Reverse == b.Reverse;
}

std::string Differences(const Snapshot& before, const Snapshot& after, const Placement& p)
{
    std::string report;
    int shown = 0, count = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (SameCell(before[i], after[i])) continue;
        ++count;
        if (shown++ < 10)
            report += "terminal row " + std::to_string(i / static_cast<size_t>(p.Columns) + 1) + " column " +
                      std::to_string(i % static_cast<size_t>(p.Columns) + 1) + ": '" + before[i].Glyph + "' " +
                      std::to_string(before[i].ForegroundIndex) + "/" + std::to_string(before[i].BackgroundIndex) +
                      " became '" + after[i].Glyph + "' " + std::to_string(after[i].ForegroundIndex) + "/" +
                      std::to_string(after[i].BackgroundIndex) + "\n";
    }
    return count == 0 ? "" : std::to_string(count) + " cells differ:\n" + report;
}

// A folder holding a test's text under the name of the disk's text item, removed afterwards.
class ViewerInATerminal {
public:
    explicit ViewerInATerminal(const std::string& text)
    {
        // Without a text item there is nothing to write, and Open fails.
        if (testing_support::TextItem() == 0) return;
        std::ofstream(Disk / std::string(ShownItem().File), std::ios::binary) << text;
    }
    ~ViewerInATerminal() { e2e::StopSession(Session); }

    // The shell started in the folder, then Enter on the text item.
    bool Open(const std::string& term, int rows, int columns)
    {
        e2e::SessionOptions options;
        options.Program = VRSHELL_BINARY;
        options.WorkingDirectory = Disk.string();
        options.Term = term;
        options.Rows = rows;
        options.Columns = columns;
        if (Disk.empty() || !e2e::StartSession(Session, options) || !e2e::WaitForText(Session, RunEntry)) return false;
        e2e::Send(Session, testing_support::KeysToItem(testing_support::TextItem(), KeyHome, KeyDown) + "\r");
        return e2e::WaitForText(Session, "F5 Print  SPACE Return");
    }

    bool LeaveViewerAndMenu()
    {
        e2e::Send(Session, "\x1b");
        if (!e2e::WaitForText(Session, RunEntry)) return false;
        e2e::Send(Session, "\x1b");
        return e2e::WaitForExit(Session) && e2e::ExitCode(Session) == 0;
    }

    testing_support::ScratchDirectory Scratch{"vrshell-viewer"};
    fs::path Disk = Scratch.Path;
    e2e::PtySession Session;
};

// Waits until the check finds nothing wrong; fails with its last finding when it never does.
::testing::AssertionResult Settles(e2e::PtySession& s, const std::function<std::string()>& check)
{
    std::string last;
    if (e2e::WaitUntil(s, [&](e2e::PtySession&) { return (last = check()).empty(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << last << "\n" << e2e::ScreenText(s);
}

// A full repaint: the host forgets what the terminal shows when told of a new size, so
// the next frame starts by erasing the screen (terminfo's clear: all of it, or from the
// top left on); it ends with the cursor's visibility.
bool RepaintEverything(e2e::PtySession& s)
{
    size_t mark = s.Output.size();
    e2e::SendSignal(s, SIGWINCH);
    return e2e::WaitUntil(s, [mark](e2e::PtySession& session) {
        size_t erase = std::min(session.Output.find("\x1b[2J", mark), session.Output.find("\x1b[H\x1b[J", mark));
        return erase != std::string::npos && session.Output.find("\x1b[?25l", erase) != std::string::npos;
    });
}

struct TerminalCase {
    const char* Name;
    const char* Term;
    int Rows, Columns;
    // Without bce, a screen narrower than the terminal is not scrolled: the rows that
    // came in would take the terminal's own colours beside it.
    bool Scrolls;
};

class ViewerScrolling : public ::testing::TestWithParam<TerminalCase> {};

// Each key is one frame of scrolls; after every one the page must be exactly what a
// full paint of the same screen gives.
TEST_P(ViewerScrolling, LeavesTheSameCellsAsAFullRepaint)
{
    const TerminalCase& c = GetParam();
    Placement p = PlacementIn(c.Rows, c.Columns);
    ViewerInATerminal viewer(NumberedText());
    ASSERT_TRUE(viewer.Open(c.Term, c.Rows, c.Columns)) << e2e::ScreenText(viewer.Session);
    e2e::PtySession& s = viewer.Session;
    int top = 1;
    ASSERT_TRUE(Settles(s, [&] { return PageProblem(s, p, top); }));

    for (int i = 0; i < 30; ++i) {
        e2e::Send(s, KeyDown);
        ++top;
        ASSERT_TRUE(Settles(s, [&] { return PageProblem(s, p, top); })) << "after Down " << i + 1;
    }
    for (int i = 0; i < 10; ++i) {
        e2e::Send(s, KeyUp);
        --top;
        ASSERT_TRUE(Settles(s, [&] { return PageProblem(s, p, top); })) << "after Up " << i + 1;
    }
    Snapshot scrolled = TakeSnapshot(s, p);
    EXPECT_EQ(std::regex_search(s.Output, std::regex("\x1b\\[[0-9]+;[0-9]+r")), c.Scrolls)
        << "whether the lines went out as a scroll of the terminal";

    ASSERT_TRUE(RepaintEverything(s)) << e2e::ScreenText(s);
    EXPECT_EQ(Differences(scrolled, TakeSnapshot(s, p), p), "");
    EXPECT_EQ(PageProblem(s, p, top), "");
    EXPECT_EQ(e2e::Terminal(s).Bells, 0);
    EXPECT_TRUE(viewer.LeaveViewerAndMenu()) << e2e::ScreenText(s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ViewerScrolling,
                         ::testing::Values(TerminalCase{"Xterm", "xterm-256color", 25, 80, true},
                                           TerminalCase{"TmuxWithoutBce", "tmux-256color", 25, 80, true},
                                           TerminalCase{"XtermCentred", "xterm-256color", 31, 100, true},
                                           TerminalCase{"ScreenWithoutBceCentred", "screen-256color", 30, 97, false}),
                         testing_support::CaseName());

// Lines of a file as its bytes, and as the viewer shows them in code page 437.
struct HostileLine {
    std::string Bytes;
    std::u32string Shown;
};

// A line of the 64 bytes from the first on.
std::string HighBytes(int first)
{
    std::string bytes;
    for (int b = first; b < first + 0x40; ++b) bytes += static_cast<char>(b);
    return bytes + "\r\n";
}

const std::vector<HostileLine> HostileLines = {
    {"\x1b]0;pwned\x07 title\r\n", U"←]0;pwned• title"},
    {"\x1b[?1049l\x1b[2J\x1b"
     "c screen\r\n",
     U"←[?1049l←[2J←c screen"},
    {"\x1b[31mred\x1b[?25h\x1b[6n cursor\r\n", U"←[31mred←[?25h←[6n cursor"},
    {"bell\x07\x07\x07 nul\x00\x00"
     "end del\x7f\r\n"s,
     U"bell••• nul  end del⌂"},
    {"cr one\r", U"cr one"},
    {"cr two\r", U"cr two"},
    {"\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e"
     "\x1f\r\n",
     U"☺☻♥♦♣♠•◘♂♀♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"},
    {HighBytes(0x80), U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"},
    {HighBytes(0xC0), U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"},
};

constexpr int Fillers = 40;

// The hostile lines, filler lines, and the hostile lines again at the end.
std::string HostileText()
{
    std::string block;
    for (const HostileLine& line : HostileLines) block += line.Bytes;
    std::string text = block;
    for (int n = 1; n <= Fillers; ++n) text += "filler " + std::to_string(n) + "\r\n";
    return text + block;
}

std::string HostileBlockProblem(e2e::PtySession& s, const Placement& p, int firstRow)
{
    for (size_t i = 0; i < HostileLines.size(); ++i) {
        std::string problem = TextRowProblem(s, p, firstRow + static_cast<int>(i), HostileLines[i].Shown, Black);
        if (!problem.empty()) return problem;
    }
    return FrameProblem(s, p);
}

std::u32string Filler(int n)
{
    std::u32string line = U"filler ";
    for (char c : std::to_string(n)) line += static_cast<char32_t>(c);
    return line;
}

std::string FillerPageProblem(e2e::PtySession& s, const Placement& p, int first)
{
    for (int r = 0; r < TextRows; ++r) {
        std::string problem = TextRowProblem(s, p, FirstTextRow + r, Filler(first + r), Black);
        if (!problem.empty()) return problem;
    }
    return FrameProblem(s, p);
}

// What no file byte may become on the way to the terminal.
struct ForbiddenBytes {
    const char* Name;
    std::string_view Bytes;
};

constexpr ForbiddenBytes Forbidden[] = {
    {"OSC", "\x1b]"},
    {"BEL", "\x07"},
    {"RIS",
     "\x1b"
     "c"},
    {"DSR", "\x1b[6n"},
    {"normal screen", "\x1b[?1049l"},
    {"cursor shown", "\x1b[?25h"},
};

void ExpectTerminalUntouched(e2e::PtySession& s, const char* step)
{
    const e2e::TerminalState& t = e2e::Terminal(s);
    EXPECT_TRUE(t.AltScreen) << step;
    EXPECT_FALSE(t.CursorVisible) << step;
    EXPECT_EQ(t.TitleChanges, 0) << step << ": title " << t.Title;
    EXPECT_EQ(t.Bells, 0) << step;
    for (const ForbiddenBytes& f : Forbidden)
        EXPECT_EQ(s.Output.find(f.Bytes), std::string::npos) << step << ": " << f.Name << " sent";
}

// The emulator does see a title when one is sent, so the hostile test's check has teeth.
TEST(HostileText, TheEmulatorNoticesATitle)
{
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, "/usr/bin/printf", {"\x1b]0;seen\x07"}));
    ASSERT_TRUE(e2e::WaitForExit(session));
    EXPECT_GT(e2e::Terminal(session).TitleChanges, 0);
    EXPECT_EQ(e2e::Terminal(session).Title, "seen");
}

TEST(HostileText, ShowsAsCodePage437GlyphsAndNeverControlsTheTerminal)
{
    Placement p = PlacementIn(25, 80);
    ViewerInATerminal viewer(HostileText());
    ASSERT_TRUE(viewer.Open("xterm-256color", 25, 80)) << e2e::ScreenText(viewer.Session);
    e2e::PtySession& s = viewer.Session;
    // Each step reports what it finds and goes on, so that a control sequence that got
    // through shows both on the screen and in the terminal's state.
    EXPECT_TRUE(Settles(s, [&] { return HostileBlockProblem(s, p, FirstTextRow); }));
    ExpectTerminalUntouched(s, "opened");

    // A page down scrolls by a whole page: the first filler lines move off the top.
    int blockLines = static_cast<int>(HostileLines.size());
    e2e::Send(s, KeyPgDn);
    EXPECT_TRUE(Settles(s, [&] { return FillerPageProblem(s, p, TextRows + 1 - blockLines); }));
    ExpectTerminalUntouched(s, "PgDn");

    // The last page holds the last 18 lines, the hostile block at its bottom.
    e2e::Send(s, KeyEnd);
    int blockRow = LastTextRow - blockLines;
    EXPECT_TRUE(Settles(s, [&] {
        std::string problem = HostileBlockProblem(s, p, blockRow);
        return problem.empty() ? TextProblem(s, p, LastTextRow, 31, EndMarker) : problem;
    }));
    ExpectTerminalUntouched(s, "End");

    e2e::Send(s, KeyHome);
    EXPECT_TRUE(Settles(s, [&] { return HostileBlockProblem(s, p, FirstTextRow); }));
    EXPECT_EQ(TextRowProblem(s, p, FirstTextRow + blockLines, Filler(1), Black), "");
    ExpectTerminalUntouched(s, "Home");

    EXPECT_TRUE(viewer.LeaveViewerAndMenu()) << e2e::ScreenText(s);
}

}  // namespace
