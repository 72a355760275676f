// Where the locale is not UTF-8, the terminal's alternate character set draws the
// lines: libvterm, playing the terminal, shows box characters where the screen has
// them, and the set is never left on after a frame, around other text or at exit.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/support/disk_copy.h"
#include "tests/e2e/support/probe.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/line_set.h"
#include "tests/support/named_case.h"

namespace {

using testing_support::PrintTo;

// A terminal as its entry switches the set, and the characters its entry draws lines
// with (acsc).
struct LineTerminal {
    const char* Name;
    const char* Term;
    std::string On, Off;
    std::string_view LineChars;
};

const LineTerminal Xterm{"Xterm256", "xterm-256color", "\x1b(0", "\x1b(B", "jklmnqtuvwxa"};
const LineTerminal Linux{"Linux", "linux", "\x0e", "\x0f", "jklmnqtuvwxa+,-.0"};

testing_support::LineSetState Follow(std::string_view bytes, const LineTerminal& t)
{
    testing_support::LineSetState state;
    testing_support::FollowLineSet(state, bytes, t.On, t.Off, t.LineChars);
    return state;
}

// The probe's character as libvterm shows it on each terminal: lines of its own set;
// the Linux console's block and arrows as their letters, which only the console's own
// set draws; the rest as the ASCII stand-ins.
struct ProbeCell {
    int Char;
    const char* OnXterm;
    const char* OnLinux;
};

constexpr ProbeCell ProbeCells[] = {
    {0xC4, "─", "─"}, {0xB3, "│", "│"}, {0xDA, "┌", "┌"}, {0xD9, "┘", "┘"}, {0xC5, "┼", "┼"},
    {0xCD, "─", "─"}, {0xBA, "│", "│"}, {0xC9, "┌", "┌"}, {0xBC, "┘", "┘"}, {0xCC, "├", "├"},
    {0xB0, "▒", "▒"}, {0xB2, "▒", "▒"}, {0xDB, "#", "0"}, {0xDC, "#", "#"}, {0x1E, "^", "-"},
    {0x1F, "v", "."}, {0x1A, ">", "+"}, {0x71, "q", "q"}, {0x2D, "-", "-"}, {0x82, "e", "e"},
};

class LineDrawing : public ::testing::TestWithParam<LineTerminal> {};

TEST_P(LineDrawing, TheProbesGlyphsAreLinesAndTheSetEndsOffAfterEachFrame)
{
    const LineTerminal& t = GetParam();
    e2e::SessionOptions options;
    options.Term = t.Term;
    options.Locale = "C";
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartProbe(session, options)) << e2e::ScreenText(session);
    // A frame that left the set on would never let this hold.
    ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return !Follow(s.Output, t).On; }))
        << e2e::ScreenText(session);
    for (const ProbeCell& cell : ProbeCells) {
        int row = 2 + cell.Char / 16, column = 1 + cell.Char % 16;
        EXPECT_EQ(e2e::CellAt(session, row, column).Glyph,
                  std::string_view(t.Term) == Xterm.Term ? cell.OnXterm : cell.OnLinux)
            << "character " << cell.Char;
    }
    e2e::Send(session, "\x11");
    ASSERT_TRUE(e2e::WaitForExit(session));
    EXPECT_EQ(e2e::ExitCode(session), 7);
    testing_support::LineSetState end = Follow(session.Output, t);
    EXPECT_FALSE(end.On);
    EXPECT_EQ(end.Stray, "");
    EXPECT_TRUE(e2e::Restored(session)) << e2e::Describe(session);
}

// The glyph libvterm shows for a box or block character where lines are drawn in the
// set: double lines as single ones, the shades as the checker board, the rest of the
// blocks and the triangles as their stand-ins. Other glyphs are the same in both.
std::string InLineSet(const std::string& glyph, const LineTerminal& t)
{
    bool xterm = std::string_view(t.Term) == Xterm.Term;
    const std::pair<std::string_view, std::string_view> folds[] = {
        {"═", "─"},
        {"║", "│"},
        {"╔", "┌"},
        {"╗", "┐"},
        {"╚", "└"},
        {"╝", "┘"},
        {"╟", "├"},
        {"╢", "┤"},
        {"╠", "├"},
        {"╣", "┤"},
        {"╤", "┬"},
        {"╧", "┴"},
        {"░", "▒"},
        {"▓", "▒"},
        {"▄", "#"},
        {"▀", "#"},
        {"▌", "#"},
        {"▐", "#"},
        {"■", "#"},
        {"█", xterm ? "#" : "0"},
        {"▲", xterm ? "^" : "-"},
        {"▼", xterm ? "v" : "."},
        {"↑", xterm ? "^" : "-"},
        {"↓", xterm ? "v" : "."},
    };
    for (const auto& [from, to] : folds)
        if (glyph == from) return std::string(to);
    return glyph;
}

// The shell's menu and viewer, with its panels, shadows and scroll bar, look as on a
// UTF-8 terminal but for the lines' forms.
TEST_P(LineDrawing, TheShellsPanelsAndScrollBarAreLines)
{
    const LineTerminal& t = GetParam();
    e2e::DiskCopy disk;
    ASSERT_FALSE(disk.Path.empty());
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = disk.Path.string();
    options.Term = t.Term;
    e2e::SessionOptions reference = options;
    options.Locale = "C";
    e2e::PtySession subject, shown;
    ASSERT_TRUE(e2e::StartSession(subject, options));
    ASSERT_TRUE(e2e::StartSession(shown, reference));
    // Both show the same, and the reference no longer what it showed before the keys.
    std::vector<e2e::CellLook> before;
    auto same = [&] {
        return e2e::WaitUntil(subject, [&](e2e::PtySession& s) {
            e2e::WaitUntil(
                shown, [](e2e::PtySession&) { return false; }, std::chrono::milliseconds(20));
            if (Follow(s.Output, t).On || e2e::Snapshot(shown) == before) return false;
            for (int row = 1; row <= 25; ++row)
                for (int column = 1; column <= 80; ++column)
                    if (e2e::CellAt(s, row, column).Glyph != InLineSet(e2e::CellAt(shown, row, column).Glyph, t))
                        return false;
            return true;
        });
    };
    const std::string run = testing_support::RunEntryText();
    ASSERT_TRUE(e2e::WaitForText(shown, run)) << e2e::ScreenText(shown);
    ASSERT_TRUE(same()) << e2e::ScreenText(subject) << "\n" << e2e::ScreenText(shown);
    std::string keys = testing_support::KeysToItem(testing_support::TextItem(), "\x1b[H", "\x1b[B") + "\r";
    for (const std::string& key : std::vector<std::string>{keys, "\x1b[6~", "\x1b[B", "\x1bOP"}) {
        before = e2e::Snapshot(shown);
        e2e::Send(shown, key);
        e2e::Send(subject, key);
        ASSERT_TRUE(same()) << e2e::ScreenText(subject) << "\n" << e2e::ScreenText(shown);
    }
    EXPECT_TRUE(e2e::ScreenContains(subject, "┌")) << e2e::ScreenText(subject);
    EXPECT_EQ(Follow(subject.Output, t).Stray, "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineDrawing, ::testing::Values(Xterm, Linux), testing_support::CaseName());

}  // namespace
