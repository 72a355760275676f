/*
 * Checks where the focus cell rests while the menu, the viewer and message boxes run, and that it
 * returns when they go. These calls keep control until their input is used, so the looks at the
 * focus are queued as actions between the keys and run in that order. The menu loop ends when the
 * queue runs dry and throws, the viewer on Esc, a waiting box on Enter. Tests name cells from 1,
 * while FocusCell counts from 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/events.h"
#include "platform/console.h"
#include "platform/focus.h"
#include "platform/headless/headless_host.h"
#include "shell/menu.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_file.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/viewer_screen.h"
#include "viewer/viewer_window.h"
#include "windows/message_box.h"

// In the platform's namespace, where the test framework and the comparisons look.
namespace platform {

bool operator==(const FocusCell& a, const FocusCell& b) { return a.Column == b.Column && a.Row == b.Row; }

// Adds 1 to both fields, so a failure shows the numbers that Cell takes.
void PrintTo(const FocusCell& cell, std::ostream* os)
{
    *os << "column " << cell.Column + 1 << ", row " << cell.Row + 1;
}

}  // namespace platform

namespace {

using namespace platform::headless;
using platform::FocusCell;
using testing_support::CentredColumn;
using testing_support::DiskLayout;
using testing_support::PrintTo;
using testing_support::ScratchFile;

// A 1-based screen cell, as the tests name them.
FocusCell Cell(int column, int row) { return {column - 1, row - 1}; }

TEST(Focus, RestsOnTheTopLeftCellAfterTheResetAndIgnoresCellsOffTheScreen)
{
    Boot();
    EXPECT_EQ(platform::Focus(), Cell(1, 1));
    platform::SetFocus(80, 25);
    EXPECT_EQ(platform::Focus(), Cell(80, 25));
    // Each pair is one step past a single border, with the other coordinate valid, so the four
    // limits are tested one by one. Clamping would show as well: 5, 26 would end on 5, 25 instead
    // of 80, 25.
    for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) platform::SetFocus(column, row);
    EXPECT_EQ(platform::Focus(), Cell(80, 25));
    // The first check could pass on a start value alone; this one shows that Boot moves the focus
    // back.
    Boot();
    EXPECT_EQ(platform::Focus(), Cell(1, 1));
}

// The first character of an entry's text: the items, Run, Exit.
FocusCell EntryStart(int entry)
{
    const testing_support::MenuLayout& layout = DiskLayout();
    // Entries count from 1: with 5 items, 6 is Run and 7 is Exit. The column comes from the length
    // of the text, so it must match what the menu draws.
    std::string text = entry <= layout.ItemCount       ? std::string(testing_support::DiskItem(entry).Title)
                       : entry == layout.ItemCount + 1 ? testing_support::RunEntryText()
                                                       : "<< Exit >>";
    return Cell(CentredColumn(text), layout.EntryRows[static_cast<std::size_t>(entry - 1)]);
}

int RunEntry() { return DiskLayout().ItemCount + 1; }
int ExitEntry() { return DiskLayout().ItemCount + 2; }
int EntryRow(int entry) { return DiskLayout().EntryRows[static_cast<std::size_t>(entry - 1)]; }

// Queue and Entry are callables because the values are built before the test body starts the
// shell; the row and entry numbers are worked out when the test runs.
struct MenuStep {
    const char* Name;
    std::function<void()> Queue;
    std::function<int()> Entry;  // the entry highlighted after it
};

class MenuFocus : public ::testing::TestWithParam<MenuStep> {};

// Each step from the start, where Run is highlighted; then the focus is on the
// highlighted entry's first character.
TEST_P(MenuFocus, IsOnTheHighlightedEntrysText)
{
    testing_support::StartShell();
    const MenuStep& step = GetParam();
    QueueAction([] { EXPECT_EQ(platform::Focus(), EntryStart(RunEntry())) << "at the start"; });
    step.Queue();
    QueueAction([&] { EXPECT_EQ(platform::Focus(), EntryStart(step.Entry())); });
    shell::MenuRecord menu{};
    shell::FillMenuRecord(menu);
    // Set after FillMenuRecord, which would otherwise overwrite it. Enter on the first item then
    // brings up the viewer's box for a missing file.
    menu.ItemFile[0] = "NOSUCH.TXT";
    // No step leaves the menu, so the loop ends by the exception once the queue is empty.
    // MenuChoice is a global and still holds the highlighted entry afterwards.
    EXPECT_THROW(shell::RunMenuLoop(menu), InputExhausted);
    EXPECT_EQ(shell::MenuChoice, step.Entry());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MenuFocus,
    ::testing::Values(MenuStep{"Down", [] { QueueKey(input::KeyDown); }, [] { return ExitEntry(); }},
                      MenuStep{"Up", [] { QueueKey(input::KeyUp); }, [] { return RunEntry() - 1; }},
                      MenuStep{"Home", [] { QueueKey(input::KeyHome); }, [] { return 1; }},
                      MenuStep{"DownWrapsToTheFirst",
                               [] {
                                   // End goes to Exit, the last entry, so Down has to wrap to
                                   // entry 1.
                                   QueueKey(input::KeyEnd);
                                   QueueKey(input::KeyDown);
                               },
                               [] { return 1; }},
                      MenuStep{"ClickOnExit", [] { QueueClick(40, EntryRow(ExitEntry())); },
                               [] { return ExitEntry(); }},
                      MenuStep{"UnboundKeyKeepsIt", [] { QueueKey(0x1E61); }, [] { return RunEntry(); }},
                      // The item's file is missing: the viewer's box had the focus, and
                      // the menu takes it back.
                      MenuStep{"BackFromTheViewer",
                               [] {
                                   // Home picks item 1, the first Enter opens its missing file,
                                   // and the second closes the box.
                                   QueueKey(input::KeyHome);
                                   QueueKey(input::KeyEnter);
                                   QueueKey(input::KeyEnter);
                               },
                               [] { return 1; }}),
    testing_support::CaseName());

// The launcher's viewer: its page from text row 4, column 1.
class ViewerFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartWithViewerBackdrop();
        // 80 lines are more than the screen's 25 rows can show, so the paging keys have somewhere
        // to go.
        file = std::make_unique<ScratchFile>(testing_support::NumberedLines(80, " of the text to read"));
    }

    // Call this last: the viewer uses up what was queued before, and the queue must end with Esc
    // or the host throws.
    void View()
    {
        viewer::ViewFile(3, 1, 20, 80, file->Path, "Quick Reference", "Return", "when done reading");
        EXPECT_EQ(QueuedInput(), 0u) << "the viewer left before all input was used";
    }

    static void ExpectFocus(FocusCell cell, const char* step)
    {
        // The action runs after this function has returned, so it captures by value; references to
        // cell and step would dangle.
        QueueAction([=] { EXPECT_EQ(platform::Focus(), cell) << step; });
    }

    std::unique_ptr<ScratchFile> file;
};

TEST_F(ViewerFocus, IsOnTheTopTextRowAfterEveryMoveAndOnTheHelpPanelsHeading)
{
    const FocusCell page = Cell(1, 4);
    ExpectFocus(page, "first page");
    // The text moves under a focus that stays: after PgDn another line is on the top row, and the
    // focus is still 1, 4.
    for (uint16_t key : {input::KeyDown, input::KeyPgDn, input::KeyUp, input::KeyEnd, input::KeyHome}) {
        QueueKey(key);
        ExpectFocus(page, "after a key");
    }
    QueueClick(79, 22);  // the scroll bar's down arrow
    ExpectFocus(page, "after a click");
    QueueKey(input::KeyF1);
    // "Available commands in text viewer:" from column 15 of row 5.
    ExpectFocus(Cell(15, 5), "help panel");
    // Closes the panel only; the viewer runs on until the Esc below.
    QueueKey(input::KeyEnter);
    ExpectFocus(page, "help panel closed");
    QueueKey(input::KeyEsc);
    View();
}

// A screen with the focus somewhere, and the console cursor elsewhere.
class BoxFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartDrawing();
        platform::GotoXY(7, 3);
        // Differs from the cursor's 7, 3, so a box that restored one from the other would be
        // caught. Set last, it holds whatever GotoXY does to the focus.
        platform::SetFocus(20, 4);
    }
};

struct WaitingBoxCase {
    const char* Name;
    std::string Line1, Line2;
    windows::BoxKind Kind;
    // Start of the centred first line, (81 - length) / 2 rounded down: 32 characters give 24, 31
    // give 25 and 12 give 34.
    int Line1Col;
};

// BoxFocus is already a Test, so the parameter comes through WithParamInterface; TestWithParam
// would add a second Test base.
class WaitingBoxFocus : public BoxFocus, public ::testing::WithParamInterface<WaitingBoxCase> {};

// A box that waits is read from the start of its first line; the focus comes back
// with the screen.
TEST_P(WaitingBoxFocus, IsOnTheFirstLineUntilTheBoxGoes)
{
    const WaitingBoxCase& c = GetParam();
    // Runs while the box waits, before the Enter that closes it. The first line is on row 12 with
    // or without a second line.
    QueueAction([&] { EXPECT_EQ(platform::Focus(), Cell(c.Line1Col, 12)); });
    QueueKey(input::KeyEnter);
    windows::MessageBox(c.Line1, c.Line2, c.Kind);
    EXPECT_EQ(platform::Focus(), Cell(20, 4));
    EXPECT_EQ(platform::WhereX(), 7);
    EXPECT_EQ(platform::WhereY(), 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WaitingBoxFocus,
                         ::testing::Values(WaitingBoxCase{"DiskError", "Disk error; unable to read file.", "",
                                                          windows::BoxNotice, 24},
                                           WaitingBoxCase{"TryAgain", "Paper out or printer not ready.", "Try again?",
                                                          windows::BoxQuestion, 25},
                                           WaitingBoxCase{"Alert", "Out of luck.", "", windows::BoxAlert, 34}),
                         testing_support::CaseName());

struct KeptBoxCase {
    const char* Name;
    std::string Line1;
    windows::BoxKind Kind;
};

class KeptBoxFocus : public BoxFocus, public ::testing::WithParamInterface<KeptBoxCase> {};

// A kept box puts the cursor after its prompt, and the focus with it, until kind 0.
TEST_P(KeptBoxFocus, IsAfterThePromptUntilKindZero)
{
    const KeptBoxCase& c = GetParam();
    // Nothing is queued, so a kept box has to return without waiting for a key.
    windows::MessageBox(c.Line1, "", c.Kind);
    // The same cell for "Printing..." and the shorter "Loading": the prompt sets it, not the
    // length of the first line.
    EXPECT_EQ(platform::Focus(), Cell(51, 14));
    windows::MessageBox("", "", windows::BoxRestore);
    EXPECT_EQ(platform::Focus(), Cell(20, 4));
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeptBoxFocus,
                         ::testing::Values(KeptBoxCase{"Printing", "Printing...", windows::BoxAbortable},
                                           KeptBoxCase{"PleaseWait", "Loading", windows::BoxPleaseWait}),
                         testing_support::CaseName());

TEST_F(BoxFocus, AQuestionOverThePrintingBoxGivesTheFocusBackToIt)
{
    windows::MessageBox("Printing...", "", windows::BoxAbortable);
    QueueAction([] { EXPECT_EQ(platform::Focus(), Cell(25, 12)); });
    QueueKey(input::KeyEnter);
    windows::MessageBox("Paper out or printer not ready.", "Try again?", windows::BoxQuestion);
    // Saved states nest: closing the question uncovers the printing box and its 51, 14, and only
    // BoxRestore brings back 20, 4 from before both.
    EXPECT_EQ(platform::Focus(), Cell(51, 14));
    windows::MessageBox("", "", windows::BoxRestore);
    EXPECT_EQ(platform::Focus(), Cell(20, 4));
}

}  // namespace
