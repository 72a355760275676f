// The real program on its disk, as the start script runs it: the menu that the disk
// description gives, on the rows of its layout, and the exit code of every entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/support/pty_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"

namespace {

using testing_support::CentredColumn;
using testing_support::DiskLayout;
using testing_support::PrintTo;
using testing_support::RunEntryText;

constexpr const char* KeyHome = "\x1b[H";
constexpr const char* KeyDown = "\x1b[B";

// Palette indexes of the PC colours as the 16-colour terminal shows them.
constexpr int Black = 0, LightGray = 7, DarkGray = 8;

// The shell started in the disk's folder, with its menu shown.
bool StartOnTheDisk(e2e::PtySession& session)
{
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = testing_support::DiskFolder();
    return e2e::StartSession(session, options) && e2e::WaitForText(session, RunEntryText());
}

// The glyphs of as many cells as the text has, from the column on.
std::string CellsFrom(e2e::PtySession& session, int row, int column, std::size_t count)
{
    std::string glyphs;
    for (std::size_t i = 0; i < count; ++i) glyphs += e2e::CellAt(session, row, column + static_cast<int>(i)).Glyph;
    return glyphs;
}

// The bar from column 15 to 66 is black, the panel beside it light gray.
bool Highlighted(e2e::PtySession& session, int row)
{
    return e2e::WaitUntil(session, [row](e2e::PtySession& s) {
        return e2e::CellAt(s, row, 15).BackgroundIndex == Black && e2e::CellAt(s, row, 66).BackgroundIndex == Black &&
               e2e::CellAt(s, row, 14).BackgroundIndex == LightGray &&
               e2e::CellAt(s, row, 67).BackgroundIndex == LightGray;
    });
}

// What differs from the menu of the layout with the description's names; empty
// when nothing does.
std::string MenuProblem(e2e::PtySession& session)
{
    const testing_support::MenuLayout& layout = DiskLayout();
    struct Line {
        int Row;
        std::string Text;
    };
    std::vector<Line> lines = {{2, std::string(shell::DiskProgram)}, {3, "from " + std::string(shell::DiskPublisher)}};
    for (int item = 1; item <= layout.ItemCount; ++item)
        lines.push_back(
            {layout.EntryRows[static_cast<std::size_t>(item - 1)], std::string(testing_support::DiskItem(item).Title)});
    lines.push_back({layout.EntryRows[static_cast<std::size_t>(layout.ItemCount)], RunEntryText()});
    lines.push_back({layout.EntryRows.back(), "<< Exit >>"});
    for (const Line& line : lines)
        if (CellsFrom(session, line.Row, CentredColumn(line.Text), line.Text.size()) != line.Text)
            return "row " + std::to_string(line.Row) + " lacks " + line.Text;

    // The panel ends on its row: the lower edge there, the shade below it.
    const e2e::CellInfo edge = e2e::CellAt(session, layout.PanelBottom, 40);
    if (edge.Glyph != "▄" || edge.ForegroundIndex != DarkGray || edge.BackgroundIndex != LightGray)
        return "no lower edge of the panel on row " + std::to_string(layout.PanelBottom);
    if (e2e::CellAt(session, layout.PanelBottom - 1, 40).BackgroundIndex != LightGray)
        return "row " + std::to_string(layout.PanelBottom - 1) + " is not on the panel";
    const e2e::CellInfo shade = e2e::CellAt(session, layout.PanelBottom + 1, 40);
    if (shade.ForegroundIndex != DarkGray || shade.BackgroundIndex != Black)
        return "no shade on row " + std::to_string(layout.PanelBottom + 1);
    return "";
}

// The first frame may reach the terminal in pieces, so the check waits for all of it.
TEST(MenuOnTheDisk, ShowsTheDescriptionsNamesOnTheRowsOfItsLayout)
{
    e2e::PtySession session;
    ASSERT_TRUE(StartOnTheDisk(session)) << e2e::ScreenText(session);
    std::string problem;
    EXPECT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) { return (problem = MenuProblem(s)).empty(); }))
        << problem << "\n"
        << e2e::ScreenText(session);
    EXPECT_TRUE(Highlighted(session, DiskLayout().EntryRows[static_cast<std::size_t>(DiskLayout().ItemCount)]));
}

// Home, Down to the item and Enter: a text opens in the viewer under the item's
// title and Esc comes back to the menu on the item; an item without a file ends the
// program with its number + 1.
TEST(MenuOnTheDisk, EachItemShowsItsTextOrEndsWithItsCode)
{
    const testing_support::MenuLayout& layout = DiskLayout();
    for (int item = 1; item <= layout.ItemCount; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        const shell::DiskItem& described = testing_support::DiskItem(item);
        e2e::PtySession session;
        ASSERT_TRUE(StartOnTheDisk(session)) << e2e::ScreenText(session);
        e2e::Send(session, testing_support::KeysToItem(item, KeyHome, KeyDown) + "\r");
        if (described.File == "!") {
            ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
            EXPECT_EQ(e2e::ExitCode(session), item + 1);
            continue;
        }
        const std::string title(described.Title);
        ASSERT_TRUE(e2e::WaitUntil(session, [&](e2e::PtySession& s) {
            return CellsFrom(s, 3, CentredColumn(title, 4, 80), title.size()) == title &&
                   e2e::ScreenContains(s, "F5 Print");
        })) << e2e::ScreenText(session);
        e2e::Send(session, "\x1b");
        ASSERT_TRUE(e2e::WaitForText(session, RunEntryText())) << e2e::ScreenText(session);
        EXPECT_TRUE(Highlighted(session, layout.EntryRows[static_cast<std::size_t>(item - 1)]))
            << e2e::ScreenText(session);
        e2e::Send(session, "\x1b");
        ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
        EXPECT_EQ(e2e::ExitCode(session), 0);
    }
}

struct MenuExit {
    const char* Name;
    std::string Bytes;
    int Code;
};

class MenuInATerminal : public ::testing::TestWithParam<MenuExit> {};

TEST_P(MenuInATerminal, EndsWithTheCodeForTheScript)
{
    const MenuExit& c = GetParam();
    e2e::PtySession session;
    ASSERT_TRUE(StartOnTheDisk(session)) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::ScreenContains(session, testing_support::DiskItem(1).Title)) << e2e::ScreenText(session);

    e2e::Send(session, c.Bytes);
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), c.Code);
    EXPECT_FALSE(e2e::Terminal(session).AltScreen);
    EXPECT_TRUE(e2e::Terminal(session).CursorVisible);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuInATerminal,
    ::testing::Values(MenuExit{"EnterOnRun", "\r", 1}, MenuExit{"Esc", "\x1b", 0},
                      MenuExit{"RightButton", e2e::SgrMousePress(2, 40, 12) + e2e::SgrMouseRelease(2, 40, 12), 0}),
    testing_support::CaseName());

}  // namespace
