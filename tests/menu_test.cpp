#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/events.h"
#include "platform/headless/headless_host.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"

namespace {

using namespace input;
using namespace platform::headless;
using testing_support::ExitCodeOf;
using testing_support::InputCase;
using testing_support::PrintTo;

// Where each entry lies on the screen, first entry first.
struct MenuLayout {
    int ItemCount;
    std::vector<int> EntryRows;
    int PanelBottom;
};

void PrintTo(const MenuLayout& layout, std::ostream* os) { *os << layout.ItemCount << " items"; }

const MenuLayout OneItem{1, {10, 12, 14}, 16};
const MenuLayout TwoItems{2, {10, 11, 13, 15}, 17};

shell::MenuRecord GameMenu()
{
    shell::MenuRecord menu{};
    shell::FillMenuRecord(menu);
    return menu;
}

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
void RunUntilInputEnds(const shell::MenuRecord& menu)
{
    EXPECT_THROW(shell::RunMenuLoop(menu), InputExhausted);
}

int HighlightAttr(const MenuLayout& layout, int entry) { return entry <= layout.ItemCount ? 0x0B : 0x0E; }
int NormalAttr(const MenuLayout& layout, int entry) { return entry <= layout.ItemCount ? 0x70 : 0x74; }

// Only the chosen entry's bar, columns 15 to 66, is highlighted; the others lie on
// the light-gray panel, their texts in their normal colour.
void ExpectHighlightOn(const MenuLayout& layout, int chosen)
{
    EXPECT_EQ(shell::MenuChoice, chosen);
    for (int entry = 1; entry <= layout.ItemCount + 2; ++entry) {
        const int row = layout.EntryRows[entry - 1];
        for (int col = 15; col <= 66; ++col) {
            if (entry == chosen)
                ASSERT_EQ(AttrAt(row, col), HighlightAttr(layout, entry)) << "row " << row << " col " << col;
            else if (CharAt(row, col) != ' ')
                ASSERT_EQ(AttrAt(row, col), NormalAttr(layout, entry)) << "row " << row << " col " << col;
            else
                ASSERT_EQ(AttrAt(row, col) & 0xF0, 0x70) << "row " << row << " col " << col;
        }
        EXPECT_EQ(AttrAt(row, 14), 0x70) << "row " << row;
        EXPECT_EQ(AttrAt(row, 67), 0x70) << "row " << row;
    }
}

void ExpectBlankScreenAndCursorBack()
{
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(CharAt(row, col), ' ') << "row " << row << " col " << col;
            ASSERT_EQ(AttrAt(row, col), 0x07) << "row " << row << " col " << col;
        }
    EXPECT_EQ(CursorShape(), 0x0607);
}

class Menu : public ::testing::Test {
protected:
    void SetUp() override { testing_support::StartShell(); }
};

struct TextAt {
    int Row, Col;
    std::string Text;
    uint8_t Attr;
};

TEST_F(Menu, NamesTheGameAndItsEntriesCentred)
{
    RunUntilInputEnds(GameMenu());
    const TextAt texts[] = {
        {2, 34, "Vornhold Reach", 0x1B},
        {3, 29, "from Quellmoore Editions", 0x1B},
        {7, 15, "Use the arrows to select a choice, and press ENTER.", 0x70},
        {9, 34, "INSTRUCTIONS:", 0x74},
        {10, 21, "Instructions for Playing Vornhold Reach", 0x70},
        {12, 26, "<< Run Vornhold Reach now! >>", 0x0E},
        {14, 36, "<< Exit >>", 0x74},
    };
    for (const TextAt& t : texts) {
        const int last = t.Col + static_cast<int>(t.Text.size()) - 1;
        EXPECT_EQ(RowText(t.Row, t.Col, last), t.Text) << "row " << t.Row;
        EXPECT_EQ(CharAt(t.Row, t.Col - 1), ' ') << "row " << t.Row;
        EXPECT_EQ(CharAt(t.Row, last + 1), ' ') << "row " << t.Row;
        EXPECT_EQ(AttrAt(t.Row, t.Col), t.Attr) << "row " << t.Row;
        EXPECT_EQ(AttrAt(t.Row, last), t.Attr) << "row " << t.Row;
    }
    // The title rows lie on the desktop's blue field.
    EXPECT_EQ(AttrAt(2, 33), 0x17);
    EXPECT_EQ(AttrAt(3, 80), 0x17);
    ExpectHighlightOn(OneItem, 2);
}

class MenuLayouts : public Menu, public ::testing::WithParamInterface<MenuLayout> {};

TEST_P(MenuLayouts, PanelGrowsWithTheItemsAndEveryEntryHasAZone)
{
    const MenuLayout& layout = GetParam();
    shell::MenuRecord menu = layout.ItemCount == 1 ? GameMenu() : TwoItemMenu("INSTRUCT.TXT", "INSTRUCT.TXT");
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
    for (int col = 9; col <= 76; ++col) EXPECT_EQ(AttrAt(layout.PanelBottom + 1, col), 0x08) << "col " << col;
    EXPECT_EQ(CharAt(16, 75), layout.PanelBottom >= 16 ? 0xDC : ' ');
    EXPECT_EQ(AttrAt(layout.PanelBottom + 1, 8), 0x17);
    EXPECT_EQ(AttrAt(5, 75), 0x17);
    EXPECT_EQ(AttrAt(layout.PanelBottom + 2, 40), layout.PanelBottom + 2 == 20 ? 0x09 : 0x17);

    std::vector<uint16_t> codes;
    for (input::HotZone* zone = input::HotZoneList; zone; zone = zone->Next) {
        codes.push_back(zone->Code);
        const int entry = zone->Code - 200;
        ASSERT_GE(entry, 1);
        ASSERT_LE(entry, layout.ItemCount + 2);
        EXPECT_EQ(zone->TopRow, layout.EntryRows[entry - 1]);
        EXPECT_EQ(zone->BottomRow, layout.EntryRows[entry - 1]);
        EXPECT_EQ(zone->LeftCol, 15);
        EXPECT_EQ(zone->RightCol, 66);
    }
    EXPECT_EQ(codes.size(), static_cast<std::size_t>(layout.ItemCount + 2));
    ExpectHighlightOn(layout, layout.ItemCount + 1);
}

INSTANTIATE_TEST_SUITE_P(Items, MenuLayouts, ::testing::Values(OneItem, TwoItems),
                         [](const ::testing::TestParamInfo<MenuLayout>& test) {
                             int n = test.param.ItemCount;
                             return std::to_string(n) + (n == 1 ? "Item" : "Items");
                         });

TEST_F(Menu, SecondItemTitleIsCentredOnItsRow)
{
    RunUntilInputEnds(TwoItemMenu("INSTRUCT.TXT", "INSTRUCT.TXT"));
    EXPECT_EQ(RowText(11, 31, 50), "Quick Reference Card");
    EXPECT_EQ(RowText(13, 26, 54), "<< Run Vornhold Reach now! >>");
    EXPECT_EQ(RowText(15, 36, 45), "<< Exit >>");
}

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
    RunUntilInputEnds(c.ItemCount == 1 ? GameMenu() : TwoItemMenu("A.TXT", "B.TXT"));
    ExpectHighlightOn(c.ItemCount == 1 ? OneItem : TwoItems, c.Choice);
    EXPECT_EQ(BeepCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Navigation,
    ::testing::Values(NavigationCase{"RunFirst", 1, {}, 2},
                      NavigationCase{"UpReachesTheItem", 1, {KeyUp}, 1},
                      NavigationCase{"UpWrapsToExit", 1, {KeyUp, KeyUp}, 3},
                      NavigationCase{"DownWrapsToTheItem", 1, {KeyDown, KeyDown}, 1},
                      NavigationCase{"LeftAndBackspaceGoUp", 1, {KeyLeft, KeyBackspace}, 3},
                      NavigationCase{"RightAndTabGoDown", 1, {KeyRight, KeyTab}, 1},
                      NavigationCase{"Home", 1, {KeyHome}, 1},
                      NavigationCase{"PgUp", 1, {KeyPgUp}, 1},
                      NavigationCase{"End", 1, {KeyUp, KeyEnd}, 3},
                      NavigationCase{"PgDn", 1, {KeyPgDn}, 3},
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
    ExpectHighlightOn(OneItem, 2);
    EXPECT_EQ(RowText(12, 26, 54), "<< Run Vornhold Reach now! >>");
}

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
    shell::RunMenuLoop(GameMenu());
    EXPECT_EQ(BeepCount(), 1);
}

class LeavingWithZero : public Menu, public ::testing::WithParamInterface<InputCase> {};

TEST_P(LeavingWithZero, BlanksTheScreenAndPutsTheCursorBack)
{
    GetParam().Queue();
    EXPECT_EQ(ExitCodeOf(shell::MainBody), 0);
    ExpectBlankScreenAndCursorBack();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingWithZero,
    ::testing::Values(InputCase{"Esc", [] { QueueKey(KeyEsc); }},
                      InputCase{"EnterOnExit", [] { QueueKey(KeyDown); QueueKey(KeyEnter); }},
                      InputCase{"RightButton", [] { QueueClick(3, 3, 2); }},
                      InputCase{"CtrlEnter", [] { QueueKey(0x1C0A, CtrlFlag); }},
                      InputCase{"ClickExitTwice", [] { QueueClick(60, 14); QueueClick(20, 14); }}),
    testing_support::CaseName());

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

INSTANTIATE_TEST_SUITE_P(
    Entries, EndingFromTheMenu,
    ::testing::Values(EndingCase{"Run", GameMenu(), {KeyEnter}, 1},
                      EndingCase{"RunOfTwoItems", TwoItemMenu("!", "!"), {KeyEnter}, 1},
                      EndingCase{"FirstItemWithoutFile", TwoItemMenu("!", "INSTRUCT.TXT"), {KeyHome, KeyEnter}, 2},
                      EndingCase{"SecondItemWithoutFile", TwoItemMenu("INSTRUCT.TXT", "!"), {KeyUp, KeyEnter}, 3}),
    testing_support::CaseName());

TEST_F(Menu, ClickOnTheHighlightedEntryActivatesIt)
{
    QueueClick(15, 12);
    EXPECT_EQ(ExitCodeOf([] { shell::RunMenuLoop(GameMenu()); }), 1);
    EXPECT_EQ(BeepCount(), 0);
    ExpectBlankScreenAndCursorBack();
}

TEST_F(Menu, ClickOnAnotherEntrySoundsTheToneAndSelectsIt)
{
    QueueClick(66, 10);
    RunUntilInputEnds(GameMenu());
    EXPECT_EQ(BeepCount(), 1);
    ExpectHighlightOn(OneItem, 1);
}

struct MissCase {
    const char* Name;
    int Col, Row;
    uint16_t Button;
};

class ClicksThatMiss : public Menu, public ::testing::WithParamInterface<MissCase> {};

TEST_P(ClicksThatMiss, SoundTheToneAndChangeNothing)
{
    const MissCase& c = GetParam();
    QueueClick(c.Col, c.Row, c.Button);
    RunUntilInputEnds(GameMenu());
    EXPECT_EQ(BeepCount(), 1);
    ExpectHighlightOn(OneItem, 2);
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClicksThatMiss,
                         ::testing::Values(MissCase{"LeftOfTheBar", 14, 12, 1}, MissCase{"RightOfTheBar", 67, 12, 1},
                                           MissCase{"Heading", 40, 9, 1}, MissCase{"BetweenEntries", 40, 13, 1},
                                           MissCase{"Desktop", 1, 1, 1}, MissCase{"MiddleButtonOnRun", 40, 12, 4}),
                         testing_support::CaseName());

// The viewer runs on the sample disk's instructions and is left with Esc.
class MenuOnTheDisk : public Menu {
protected:
    void SetUp() override
    {
        Menu::SetUp();
        ASSERT_NE(getcwd(OldDirectory, sizeof OldDirectory), nullptr);
        ASSERT_EQ(chdir(VRSHELL_SOURCE_DIR "/disk"), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(OldDirectory), 0); }

    char OldDirectory[4096] = {};
};

TEST_F(MenuOnTheDisk, ItemOpensTheViewerAndTheMenuComesBackOnTheItem)
{
    bool viewerShown = false, menuBack = false;
    QueueKey(KeyUp);
    QueueKey(KeyEnter);
    // The viewer draws on the page that the menu laid over the desktop first.
    QueueAction([&] {
        viewerShown = true;
        EXPECT_EQ(RowText(3, 23, 61), "Instructions for Playing Vornhold Reach");
        EXPECT_EQ(AttrAt(3, 23), 0x4F);
        EXPECT_EQ(CharAt(2, 40), 0xDC);
        EXPECT_EQ(AttrAt(2, 40), 0x10);
        EXPECT_EQ(AttrAt(23, 40), 0x78);
        EXPECT_EQ(AttrAt(24, 40), 0x17);
    });
    QueueKey(KeyEsc);
    QueueAction([&] {
        menuBack = true;
        EXPECT_EQ(RowText(2, 34, 47), "Vornhold Reach");
        ExpectHighlightOn(OneItem, 1);
    });
    RunUntilInputEnds(GameMenu());
    EXPECT_TRUE(viewerShown);
    EXPECT_TRUE(menuBack);
    EXPECT_EQ(BeepCount(), 0);
}

}  // namespace
