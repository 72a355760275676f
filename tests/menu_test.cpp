/*
 * Plays the shell's menu on a headless screen and checks the text, colours, hot zones, tones and
 * exit codes it produces. A test queues its keys, clicks and actions first and then calls the
 * loop, which does not come back until the menu ends or the queue is empty. Where the menu is to
 * go on, the loop throws InputExhausted and the test reads the screen it left; where it is to end,
 * the test checks the exit code. Screen, queue, tone count and shell::MenuChoice are shared, so
 * the fixture starts the shell before each test. Entries are numbered from 1: the items, then Run,
 * then Exit, with Run highlighted at the start.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/events.h"
#include "platform/headless/headless_host.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/viewer_screen.h"

namespace {

using namespace input;
using namespace platform::headless;
using testing_support::CentredColumn;
using testing_support::CentredText;
using testing_support::DiskLayout;
using testing_support::ExitCodeOf;
using testing_support::InputCase;
using testing_support::LayoutOf;
using testing_support::MenuLayout;
using testing_support::PrintTo;
using testing_support::RunEntryText;

// The menu of the disk the program is built for.
shell::MenuRecord GameMenu()
{
    // Zeroed first, so that a field FillMenuRecord does not set has a known value.
    shell::MenuRecord menu{};
    shell::FillMenuRecord(menu);
    return menu;
}

// The game's menu with only its first item, and with two items of the given files.
shell::MenuRecord OneItemMenu()
{
    shell::MenuRecord menu = GameMenu();
    // Only the count is lowered; what the record holds for further items stays in it and must not
    // show up on the screen.
    menu.ItemCount = 1;
    return menu;
}

// The first title stays the disk's own, while the second is fixed, so that a test can name its
// exact columns whatever disk the program is built for. A file of "!" stands for an item without a
// file, which ends the shell when chosen.
shell::MenuRecord TwoItemMenu(const char* file1, const char* file2)
{
    shell::MenuRecord menu = GameMenu();
    menu.ItemCount = 2;
    menu.ItemFile[0] = file1;
    menu.ItemFile[1] = file2;
    menu.ItemTitle[1] = "Quick Reference Card";
    return menu;
}

// Runs the menu over the queued input and stops when the menu waits for more.
void RunUntilInputEnds(const shell::MenuRecord& menu) { EXPECT_THROW(shell::RunMenuLoop(menu), InputExhausted); }

// An item and the two entries after it differ in both states. With two items, entries 1 and 2 give
// 0x0B highlighted and 0x70 otherwise, entries 3 (Run) and 4 (Exit) give 0x0E and 0x74.
int HighlightAttr(const MenuLayout& layout, int entry) { return entry <= layout.ItemCount ? 0x0B : 0x0E; }
int NormalAttr(const MenuLayout& layout, int entry) { return entry <= layout.ItemCount ? 0x70 : 0x74; }

// Only the chosen entry's bar, columns 15 to 66, is highlighted; the others lie on
// the light-gray panel, their texts in their normal colour.
void ExpectHighlightOn(const MenuLayout& layout, int chosen)
{
    // The variable and the screen are checked separately, since the choice could change without
    // the bar being redrawn. A failed ASSERT below leaves only this helper; the calling test goes
    // on.
    EXPECT_EQ(shell::MenuChoice, chosen);
    for (int entry = 1; entry <= layout.ItemCount + 2; ++entry) {
        const int row = layout.EntryRows[entry - 1];
        for (int col = 15; col <= 66; ++col) {
            // In the chosen bar blanks count too, as the bar is solid. In the other entries a
            // blank shows no foreground, so only its background, the upper four bits, is compared.
            if (entry == chosen)
                ASSERT_EQ(AttrAt(row, col), HighlightAttr(layout, entry)) << "row " << row << " col " << col;
            else if (CharAt(row, col) != ' ')
                ASSERT_EQ(AttrAt(row, col), NormalAttr(layout, entry)) << "row " << row << " col " << col;
            else
                ASSERT_EQ(AttrAt(row, col) & 0xF0, 0x70) << "row " << row << " col " << col;
        }
        // The columns just outside the bar keep the panel's colour, which catches a bar drawn one
        // column too wide on either side.
        EXPECT_EQ(AttrAt(row, 14), 0x70) << "row " << row;
        EXPECT_EQ(AttrAt(row, 67), 0x70) << "row " << row;
    }
}

// EntryRows counts from 0 and lists the items first, so the index ItemCount is the entry after the
// last item: with two items, index 2 is the third entry, Run.
int DiskRunRow() { return DiskLayout().EntryRows[static_cast<std::size_t>(DiskLayout().ItemCount)]; }
int DiskExitRow() { return DiskLayout().EntryRows.back(); }

void ExpectBlankScreenAndCursorBack()
{
    // Every cell of the 25 by 80 screen is looked at, colour included, because a blank left in a
    // panel colour would still be visible. The first wrong cell ends the check, before the cursor
    // is compared.
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(CharAt(row, col), ' ') << "row " << row << " col " << col;
            ASSERT_EQ(AttrAt(row, col), 0x07) << "row " << row << " col " << col;
        }
    EXPECT_EQ(CursorShape(), 0x0607);
}

class Menu : public ::testing::Test {
protected:
    // A derived fixture that overrides SetUp has to call this one, or its test runs on whatever
    // state the test before it left.
    void SetUp() override { testing_support::StartShell(); }
};

struct TextAt {
    int Row, Col;
    std::string Text;
    uint8_t Attr;
};

// Every text at the column that centres it, as the description's names make it.
TEST_F(Menu, NamesTheGameAndItsEntriesCentred)
{
    // The loop is left by the exception while it waits for a key, so the finished menu is still on
    // the screen for the checks below.
    RunUntilInputEnds(GameMenu());
    const MenuLayout& layout = DiskLayout();
    const std::string program(shell::DiskProgram), from = "from " + std::string(shell::DiskPublisher);
    // The fixed columns follow from centring on 80 columns, rounded down. "INSTRUCTIONS:" has 13
    // characters: (80 - 13) / 2 is 33, so it starts in column 34. The line above it has 51, which
    // leaves 14 columns before it and gives column 15.
    std::vector<TextAt> texts = {
        {2, CentredColumn(program), program, 0x1B},
        {3, CentredColumn(from), from, 0x1B},
        {7, 15, "Use the arrows to select a choice, and press ENTER.", 0x70},
        {9, 34, "INSTRUCTIONS:", 0x74},
    };
    for (int item = 1; item <= layout.ItemCount; ++item) {
        const std::string title(testing_support::DiskItem(item).Title);
        texts.push_back({layout.EntryRows[static_cast<std::size_t>(item - 1)], CentredColumn(title), title, 0x70});
    }
    // Run is expected in its highlighted colour, 0x0E, as it is the entry chosen when the menu
    // opens; the Exit entry has its normal 0x74.
    texts.push_back({DiskRunRow(), CentredColumn(RunEntryText()), RunEntryText(), 0x0E});
    texts.push_back({DiskExitRow(), 36, "<< Exit >>", 0x74});
    for (const TextAt& t : texts) {
        // Column of the last character: the 10 characters of "<< Exit >>" from column 36 end in
        // 45.
        const int last = t.Col + static_cast<int>(t.Text.size()) - 1;
        EXPECT_EQ(RowText(t.Row, t.Col, last), t.Text) << "row " << t.Row;
        // The cells on both sides must be blank, otherwise a longer text that merely contains the
        // expected one would pass.
        EXPECT_EQ(CharAt(t.Row, t.Col - 1), ' ') << "row " << t.Row;
        EXPECT_EQ(CharAt(t.Row, last + 1), ' ') << "row " << t.Row;
        EXPECT_EQ(AttrAt(t.Row, t.Col), t.Attr) << "row " << t.Row;
        EXPECT_EQ(AttrAt(t.Row, last), t.Attr) << "row " << t.Row;
    }
    // The title rows lie on the desktop's blue field.
    EXPECT_EQ(AttrAt(2, CentredColumn(program) - 1), 0x17);
    EXPECT_EQ(AttrAt(3, 80), 0x17);
    ExpectHighlightOn(layout, layout.ItemCount + 1);
}

// Menu brings the test base and the shell's start, WithParamInterface only GetParam, so a suite
// with parameters shares the plain fixture's setup.
class MenuLayouts : public Menu, public ::testing::WithParamInterface<MenuLayout> {};

TEST_P(MenuLayouts, PanelGrowsWithTheItemsAndEveryEntryHasAZone)
{
    const MenuLayout& layout = GetParam();
    // The file names play no part here: no key is queued, so no item is opened.
    shell::MenuRecord menu = layout.ItemCount == 1 ? OneItemMenu() : TwoItemMenu("INSTRUCT.TXT", "INSTRUCT.TXT");
    RunUntilInputEnds(menu);

    EXPECT_EQ(CharAt(5, 7), 0xDE);
    EXPECT_EQ(CharAt(5, 40), 0xDF);
    EXPECT_EQ(AttrAt(layout.PanelBottom, 40), 0x78);
    EXPECT_EQ(CharAt(layout.PanelBottom, 40), 0xDC);
    EXPECT_EQ(CharAt(layout.PanelBottom, 74), 0xDD);
    EXPECT_EQ(AttrAt(layout.PanelBottom - 1, 40), 0x70);
    // The shade strip: the desktop's characters, dark gray on black.
    for (int row = 6; row <= layout.PanelBottom; ++row)
        for (int col = 75; col <= 76; ++col) EXPECT_EQ(AttrAt(row, col), 0x08) << "row " << row;
    // The shade lies one row below the panel and two columns to its right: the panel spans columns
    // 7 to 74, the strip under it 9 to 76. Column 8 in that row and column 75 in the panel's top
    // row must therefore still show the desktop.
    for (int col = 9; col <= 76; ++col) EXPECT_EQ(AttrAt(layout.PanelBottom + 1, col), 0x08) << "col " << col;
    EXPECT_EQ(CharAt(16, 75), layout.PanelBottom >= 16 ? 0xDC : ' ');
    EXPECT_EQ(AttrAt(layout.PanelBottom + 1, 8), 0x17);
    EXPECT_EQ(AttrAt(5, 75), 0x17);
    // The desktop has another colour at column 40 of row 20, and a panel whose bottom is row 18
    // brings that row under this check.
    EXPECT_EQ(AttrAt(layout.PanelBottom + 2, 40), layout.PanelBottom + 2 == 20 ? 0x09 : 0x17);

    std::vector<uint16_t> codes;
    // The order of the list is not assumed: the code of a zone tells its entry, 201 being entry 1
    // and 204 the Exit entry of a two-item menu. The range is asserted before the entry is used as
    // an index.
    for (input::HotZone* zone = input::HotZoneList; zone; zone = zone->Next) {
        codes.push_back(zone->Code);
        const int entry = zone->Code - 200;
        ASSERT_GE(entry, 1);
        ASSERT_LE(entry, layout.ItemCount + 2);
        EXPECT_EQ(zone->TopRow, layout.EntryRows[entry - 1]);
        EXPECT_EQ(zone->BottomRow, layout.EntryRows[entry - 1]);
        // A zone covers the same columns as the highlight bar, so what looks like the entry is
        // what can be clicked.
        EXPECT_EQ(zone->LeftCol, 15);
        EXPECT_EQ(zone->RightCol, 66);
    }
    EXPECT_EQ(codes.size(), static_cast<std::size_t>(layout.ItemCount + 2));
    ExpectHighlightOn(layout, layout.ItemCount + 1);
}

INSTANTIATE_TEST_SUITE_P(Items, MenuLayouts, ::testing::Values(LayoutOf(1), LayoutOf(2)),
                         [](const ::testing::TestParamInfo<MenuLayout>& test) {
                             // GoogleTest wants test names of letters and digits, unique within
                             // the suite; these become 1Item and 2Items.
                             int n = test.param.ItemCount;
                             return std::to_string(n) + (n == 1 ? "Item" : "Items");
                         });

TEST_F(Menu, SecondItemTitleIsCentredOnItsRow)
{
    RunUntilInputEnds(TwoItemMenu("INSTRUCT.TXT", "INSTRUCT.TXT"));
    // 20 characters centred on 80 columns leave 30 before them, hence columns 31 to 50.
    EXPECT_EQ(RowText(11, 31, 50), "Quick Reference Card");
    EXPECT_EQ(CentredText(13, RunEntryText()), RunEntryText());
    EXPECT_EQ(RowText(15, 36, 45), "<< Exit >>");
}

// Choice is the entry highlighted after all Keys were handled, counted from the start on Run,
// entry ItemCount + 1.
struct NavigationCase {
    const char* Name;
    int ItemCount;
    std::vector<input::KeyCode> Keys;
    int Choice;
};

class Navigation : public Menu, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(Navigation, MovesTheHighlightAndWrapsWithoutATone)
{
    const NavigationCase& c = GetParam();
    for (input::KeyCode key : c.Keys) QueueKey(key);
    RunUntilInputEnds(c.ItemCount == 1 ? OneItemMenu() : TwoItemMenu("A.TXT", "B.TXT"));
    ExpectHighlightOn(LayoutOf(c.ItemCount), c.Choice);
    EXPECT_EQ(BeepCount(), 0);
}

// With one item the entries are 1 item, 2 Run, 3 Exit, so two KeyUp go from 2 to 1 and wrap to 3.
// With two items KeyEnd goes to 4, and two KeyDown wrap to 1 and end on 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, Navigation,
    ::testing::Values(NavigationCase{"RunFirst", 1, {}, 2}, NavigationCase{"UpReachesTheItem", 1, {KeyUp}, 1},
                      NavigationCase{"UpWrapsToExit", 1, {KeyUp, KeyUp}, 3},
                      NavigationCase{"DownWrapsToTheItem", 1, {KeyDown, KeyDown}, 1},
                      NavigationCase{"LeftAndBackspaceGoUp", 1, {KeyLeft, KeyBackspace}, 3},
                      NavigationCase{"RightAndTabGoDown", 1, {KeyRight, KeyTab}, 1},
                      NavigationCase{"Home", 1, {KeyHome}, 1}, NavigationCase{"PgUp", 1, {KeyPgUp}, 1},
                      NavigationCase{"End", 1, {KeyUp, KeyEnd}, 3}, NavigationCase{"PgDn", 1, {KeyPgDn}, 3},
                      NavigationCase{"TwoItemsRunIsThird", 2, {}, 3},
                      NavigationCase{"TwoItemsUpTwice", 2, {KeyUp, KeyUp}, 1},
                      NavigationCase{"TwoItemsWrapUp", 2, {KeyHome, KeyUp}, 4},
                      NavigationCase{"TwoItemsWrapDown", 2, {KeyEnd, KeyDown, KeyDown}, 2}),
    testing_support::CaseName());

struct UnboundKey {
    const char* Name;
    input::KeyCode Code;
    uint8_t Shift;
};

class UnboundKeys : public Menu, public ::testing::WithParamInterface<UnboundKey> {};

// Ctrl+Alt keys carry bit 15: not even Enter's or Esc's scan code ends the menu then.
TEST_P(UnboundKeys, SoundTheToneAndChangeNothing)
{
    const UnboundKey& k = GetParam();
    QueueKey(k.Code, k.Shift);
    RunUntilInputEnds(GameMenu());
    EXPECT_EQ(BeepCount(), 1);
    ExpectHighlightOn(DiskLayout(), DiskLayout().ItemCount + 1);
    EXPECT_EQ(CentredText(DiskRunRow(), RunEntryText()), RunEntryText());
}

// Digits and letters are no shortcuts to entries. The Ctrl+Alt cases use keys that do act on the
// menu when pressed alone, so it is the flags that make them unbound.
INSTANTIATE_TEST_SUITE_P(Keys, UnboundKeys,
                         ::testing::Values(UnboundKey{"Digit1", 0x0231, 0}, UnboundKey{"Digit2", 0x0332, 0},
                                           UnboundKey{"Digit3", 0x0433, 0}, UnboundKey{"LetterR", 0x1372, 0},
                                           UnboundKey{"Space", KeySpace, 0}, UnboundKey{"F1", KeyF1, 0},
                                           UnboundKey{"ShiftTab", KeyShiftTab, ShiftFlag},
                                           UnboundKey{"CtrlAltEnter", KeyEnter, CtrlFlag | AltFlag},
                                           UnboundKey{"CtrlAltEsc", KeyEsc, CtrlFlag | AltFlag},
                                           UnboundKey{"CtrlAltDown", KeyDown, CtrlFlag | AltFlag}),
                         testing_support::CaseName());

TEST_F(Menu, CtrlEnterSoundsTheToneAndThenEndsTheMenu)
{
    QueueKey(0x1C0A, CtrlFlag);
    // The call has to return by itself: if the menu waited for another key, InputExhausted would
    // leave the test and fail it.
    shell::RunMenuLoop(GameMenu());
    EXPECT_EQ(BeepCount(), 1);
}

class LeavingWithZero : public Menu, public ::testing::WithParamInterface<InputCase> {};

TEST_P(LeavingWithZero, BlanksTheScreenAndPutsTheCursorBack)
{
    GetParam().Queue();
    // Goes through MainBody and not the menu loop alone, so that the code 0 and the restored
    // screen are those of the whole shell.
    EXPECT_EQ(ExitCodeOf(shell::MainBody), 0);
    ExpectBlankScreenAndCursorBack();
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingWithZero,
                         ::testing::Values(InputCase{"Esc", [] { QueueKey(KeyEsc); }},
                                           InputCase{"EnterOnExit",
                                                     [] {
                                                         // One step down from Run, the entry highlighted at
                                                         // the start, is Exit.
                                                         QueueKey(KeyDown);
                                                         QueueKey(KeyEnter);
                                                     }},
                                           InputCase{"RightButton", [] { QueueClick(3, 3, 2); }},
                                           InputCase{"CtrlEnter", [] { QueueKey(0x1C0A, CtrlFlag); }},
                                           InputCase{"ClickExitTwice",
                                                     [] {
                                                         // The first click only selects Exit and the second
                                                         // activates it. The columns differ to show that the
                                                         // entry counts and not the spot: both lie in the
                                                         // bar, 15 to 66.
                                                         QueueClick(60, DiskExitRow());
                                                         QueueClick(20, DiskExitRow());
                                                     }}),
                         testing_support::CaseName());

// The record is built when the tests are registered, before any fixture has started the shell, so
// making it must not depend on a started shell.
struct EndingCase {
    const char* Name;
    shell::MenuRecord Menu;
    std::vector<input::KeyCode> Keys;
    int Code;
};

class EndingFromTheMenu : public Menu, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingFromTheMenu, BlanksTheScreenPutsTheCursorBackAndGivesTheCode)
{
    const EndingCase& c = GetParam();
    for (input::KeyCode key : c.Keys) QueueKey(key);
    EXPECT_EQ(ExitCodeOf([&] { shell::RunMenuLoop(c.Menu); }), c.Code);
    ExpectBlankScreenAndCursorBack();
}

// Run gives 1 however many items there are, and item n without a file gives n + 1. KeyUp in the
// last case goes from Run, entry 3, to item 2, which gives 3.
INSTANTIATE_TEST_SUITE_P(
    Entries, EndingFromTheMenu,
    ::testing::Values(EndingCase{"Run", GameMenu(), {KeyEnter}, 1},
                      EndingCase{"RunOfTwoItems", TwoItemMenu("!", "!"), {KeyEnter}, 1},
                      EndingCase{"FirstItemWithoutFile", TwoItemMenu("!", "INSTRUCT.TXT"), {KeyHome, KeyEnter}, 2},
                      EndingCase{"SecondItemWithoutFile", TwoItemMenu("INSTRUCT.TXT", "!"), {KeyUp, KeyEnter}, 3}),
    testing_support::CaseName());

// Each item of the disk whose file is "!" ends the shell with its number + 1.
TEST_F(Menu, TheDisksItemsWithoutFileEndWithTheirCodes)
{
    for (int item = 1; item <= DiskLayout().ItemCount; ++item) {
        // Items with a file open the viewer instead of ending the shell; on a disk with only such
        // items nothing is checked here.
        if (testing_support::DiskItem(item).File != "!") continue;
        // The start made by SetUp serves one run only; the item before this one has ended the
        // shell and blanked its screen.
        testing_support::StartShell();
        // Home goes to item 1, and item - 1 steps down reach the wanted one.
        QueueKey(KeyHome);
        for (int n = 1; n < item; ++n) QueueKey(KeyDown);
        QueueKey(KeyEnter);
        EXPECT_EQ(ExitCodeOf([] { shell::RunMenuLoop(GameMenu()); }), item + 1) << "item " << item;
        ExpectBlankScreenAndCursorBack();
    }
}

TEST_F(Menu, ClickOnTheHighlightedEntryActivatesIt)
{
    // Column 15 is the leftmost of the bar and belongs to it. Run is highlighted already, so a
    // single click is enough.
    QueueClick(15, DiskRunRow());
    EXPECT_EQ(ExitCodeOf([] { shell::RunMenuLoop(GameMenu()); }), 1);
    EXPECT_EQ(BeepCount(), 0);
    ExpectBlankScreenAndCursorBack();
}

TEST_F(Menu, ClickOnAnotherEntrySoundsTheToneAndSelectsIt)
{
    // Column 66 is the last of the bar, and row 10 is the first item's. The menu must then wait
    // for more input, which shows that the click did not open the item.
    QueueClick(66, 10);
    RunUntilInputEnds(GameMenu());
    EXPECT_EQ(BeepCount(), 1);
    ExpectHighlightOn(DiskLayout(), 1);
}

// Rows counted from the Run entry's, so that the cases fit either layout.
struct MissCase {
    const char* Name;
    // 0 is the Run entry's own row. A fixed row is given as its distance: with Run on row 13, the
    // heading's 9 - 13 is -4, and adding Run's row again gives 9.
    int Col, RowFromRun;
    uint16_t Button;
};

class ClicksThatMiss : public Menu, public ::testing::WithParamInterface<MissCase> {};

TEST_P(ClicksThatMiss, SoundTheToneAndChangeNothing)
{
    const MissCase& c = GetParam();
    QueueClick(c.Col, DiskRunRow() + c.RowFromRun, c.Button);
    RunUntilInputEnds(GameMenu());
    EXPECT_EQ(BeepCount(), 1);
    ExpectHighlightOn(DiskLayout(), DiskLayout().ItemCount + 1);
}

// Columns 14 and 67 are the nearest ones outside the bar. The last case does hit the Run entry,
// but with a button that does not choose, and it must be answered like a miss.
INSTANTIATE_TEST_SUITE_P(Clicks, ClicksThatMiss,
                         ::testing::Values(MissCase{"LeftOfTheBar", 14, 0, 1}, MissCase{"RightOfTheBar", 67, 0, 1},
                                           MissCase{"Heading", 40, 9 - DiskRunRow(), 1},
                                           MissCase{"BetweenEntries", 40, 1, 1},
                                           MissCase{"Desktop", 1, 1 - DiskRunRow(), 1},
                                           MissCase{"MiddleButtonOnRun", 40, 0, 4}),
                         testing_support::CaseName());

// The viewer runs on the disk's first text and is left with Esc.
class MenuOnTheDisk : public Menu {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp and the test body is not run, but TearDown still is.
        if (testing_support::TextItem() == 0) GTEST_SKIP() << "every item of the disk is \"!\"";
        Menu::SetUp();
        // The working directory belongs to the whole process, so it is noted before the change and
        // put back for the tests that follow.
        ASSERT_NE(getcwd(OldDirectory, sizeof OldDirectory), nullptr);
        ASSERT_EQ(chdir(testing_support::DiskFolder().c_str()), 0);
    }
    void TearDown() override
    {
        // Still empty when the test was skipped before the directory was read; then there is
        // nothing to go back to.
        if (OldDirectory[0] != 0) {
            EXPECT_EQ(chdir(OldDirectory), 0);
        }
    }

    char OldDirectory[4096] = {};
};

TEST_F(MenuOnTheDisk, ItemOpensTheViewerAndTheMenuComesBackOnTheItem)
{
    // Set by the queued actions. Without them, an action that never ran would take its
    // expectations with it and the test would pass unnoticed.
    bool viewerShown = false, menuBack = false;
    const int item = testing_support::TextItem();
    const std::string title(testing_support::DiskItem(item).Title), program(shell::DiskProgram);
    QueueKey(KeyHome);
    for (int n = 1; n < item; ++n) QueueKey(KeyDown);
    QueueKey(KeyEnter);
    // The viewer draws on the page that the menu laid over the desktop first.
    QueueAction([&] {
        viewerShown = true;
        EXPECT_EQ(CentredText(3, title, 4, 80), title);
        EXPECT_EQ(AttrAt(3, CentredColumn(title, 4, 80)), 0x4F);
        EXPECT_EQ(CharAt(2, 40), 0xDC);
        EXPECT_EQ(AttrAt(2, 40), 0x10);
        EXPECT_EQ(AttrAt(23, 40), 0x78);
        EXPECT_EQ(AttrAt(24, 40), 0x17);
    });
    // Meant for the viewer. If the menu got this key it would end, and the InputExhausted expected
    // below would not come.
    QueueKey(KeyEsc);
    QueueAction([&] {
        menuBack = true;
        EXPECT_EQ(CentredText(2, program), program);
        // The highlight has to be on the item that was opened, not back on Run, where a newly
        // started menu puts it.
        ExpectHighlightOn(DiskLayout(), item);
    });
    // Everything queued above takes place within this call, in the order it was queued; the
    // actions use the test's local variables, which outlive it.
    RunUntilInputEnds(GameMenu());
    EXPECT_TRUE(viewerShown);
    EXPECT_TRUE(menuBack);
    EXPECT_EQ(BeepCount(), 0);
}

}  // namespace
