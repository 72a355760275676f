/*
 * Checks windows::MessageBox, and the keyboard flush beside it, against the headless screen. The
 * fixture fills all 80 by 25 cells with a pattern, parks the cursor and keeps a snapshot, which
 * ExpectBox and SameScreen later compare with the screen. Kinds that wait block inside MessageBox,
 * so their tests queue first an action that looks at the box, then the input that ends the wait.
 * Kinds that do not wait are examined after the call returns and stay up until a BoxRestore call.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/events.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"
#include "tests/support/screen_rows.h"
#include "tests/support/shell_fixture.h"
#include "windows/message_box.h"

namespace {

using namespace platform::headless;
using testing_support::PrintTo;
using testing_support::RowsShown;
using testing_support::SameScreen;
using testing_support::ScreenRows;
using windows::MessageBox;

// Lies outside the 0x17 to 0x1B that SetUp writes, so a cell the box failed to colour cannot pass
// for one of its own.
constexpr uint8_t Alert = 0x4F;
constexpr uint16_t KeyY = 0x1579;

struct Cursor {
    uint8_t Col, Row;
    bool operator==(const Cursor&) const = default;
};

Cursor CursorNow() { return {platform::WhereX(), platform::WhereY()}; }

// Where a box lies and what it shows; a prompt column of 0 is no prompt.
struct BoxLayout {
    // Coordinates count from 1 and include both borders; the top is absent because ExpectBox takes
    // it as row 10 throughout.
    int Left, Right, Bottom;
    int Line1Col, Line2Col;
    std::string Prompt;
    int PromptCol;
};

// Builds the expected text between the side borders. Index 0 is screen column Left + 1, so a box
// from 22 to 59 gives 36 blanks, and a line at column 24 starts at index 1. The text must fit
// right of its column, or the result grows wider than the box.
std::string InteriorWith(const BoxLayout& box, const std::string& text, int col)
{
    std::string interior(box.Right - box.Left - 1, ' ');
    // An empty text may come with column 0, whose negative position would make replace throw.
    if (!text.empty()) interior.replace(col - box.Left - 1, text.size(), text);
    return interior;
}

// The red double frame with the lines and the prompt in it, all in AlertAttr, and
// every cell outside it as it was before.
void ExpectBox(const ScreenRows& before, const BoxLayout& box, const std::string& line1, const std::string& line2)
{
    // One line of text gives bottom row 16 and prompt row 14; a second line pushes them to 17 and
    // 15.
    const int top = 10, promptRow = box.Bottom - 2;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            bool inside = row >= top && row <= box.Bottom && col >= box.Left && col <= box.Right;
            if (!inside) {
                ASSERT_EQ(CharAt(row, col), static_cast<uint8_t>(before.Text[row - 1][col - 1])) << row << "," << col;
                ASSERT_EQ(AttrAt(row, col), static_cast<uint8_t>(before.Attrs[row - 1][col - 1])) << row << "," << col;
            } else {
                ASSERT_EQ(AttrAt(row, col), Alert) << row << "," << col;
            }
        }
    std::string edge(box.Right - box.Left - 1, '\xCD');
    EXPECT_EQ(RowText(top, box.Left, box.Right), "\xC9" + edge + "\xBB");
    EXPECT_EQ(RowText(box.Bottom, box.Left, box.Right), "\xC8" + edge + "\xBC");
    for (int row = top + 1; row < box.Bottom; ++row) {
        // Starts blank and is replaced only where something is due, so an absent second line or
        // prompt is checked as blank space rather than skipped.
        std::string expected = InteriorWith(box, "", 0);
        if (row == 12) expected = InteriorWith(box, line1, box.Line1Col);
        if (row == 13 && !line2.empty()) expected = InteriorWith(box, line2, box.Line2Col);
        if (row == promptRow && box.PromptCol != 0) expected = InteriorWith(box, box.Prompt, box.PromptCol);
        EXPECT_EQ(RowText(row, box.Left, box.Right), "\xBA" + expected + "\xBA") << "row " << row;
    }
}

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartDrawing();
        // The character changes with row and column and the attribute with column, so cells put
        // back one row or column off would show.
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                SetCell(row, col, static_cast<uint8_t>('a' + (row + col) % 26), static_cast<uint8_t>(0x17 + col % 5));
        platform::GotoXY(7, 3);
        before = RowsShown();
    }

    ScreenRows before;
};

const std::string AnyKey = "Press any key to continue. . .";

struct WaitingCase {
    const char* Name;
    std::string Line1, Line2;
    windows::BoxKind Kind;
    BoxLayout Box;
    // Where the cursor stands during the wait. AnyKey's 30 characters from column 26 end at 55,
    // leaving it at 56; the question has no prompt and leaves it at 7, 3.
    Cursor InBox;
    // Compared during the wait and again after it, so the beep must come before the key is read
    // and must not repeat on closing.
    int Beeps;
};

// Uses WithParamInterface rather than TestWithParam because MessageBoxes already brings in
// ::testing::Test, and a second copy of that base would be ambiguous.
class WaitingBox : public MessageBoxes, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingBox, ShowsUntilOneKeyThenLeavesTheScreenAndCursorAsBefore)
{
    const WaitingCase& c = GetParam();
    // A nonzero start value lets the later check for 0 prove that the box cleared it.
    input::LastZone = 77;
    QueueAction([&] {
        ExpectBox(before, c.Box, c.Line1, c.Line2);
        EXPECT_EQ(CursorNow(), c.InBox);
        EXPECT_EQ(BeepCount(), c.Beeps);
    });
    QueueKey(KeyY);
    MessageBox(c.Line1, c.Line2, c.Kind);
    EXPECT_EQ(QueuedInput(), 0u);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
    EXPECT_EQ(CursorNow(), (Cursor{7, 3}));
    EXPECT_EQ(input::LastKey, KeyY);
    EXPECT_EQ(input::LastZone, 0);
    EXPECT_EQ(BeepCount(), c.Beeps);
}

// In these cases the box is six columns wider than its longest text: the 32 characters of the disk
// error give columns 22 to 59, while the 30 of AnyKey outweigh a shorter line and give 23 to 58.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WaitingBox,
    ::testing::Values(
        WaitingCase{"DiskError",
                    "Disk error; unable to read file.",
                    "",
                    windows::BoxNotice,
                    {22, 59, 16, 24, 0, AnyKey, 26},
                    {56, 14},
                    0},
        WaitingCase{"GetPrinterReady",
                    "Get printer ready.",
                    "",
                    windows::BoxNotice,
                    {23, 58, 16, 31, 0, AnyKey, 26},
                    {56, 14},
                    0},
        WaitingCase{"TryAgain",
                    "Paper out or printer not ready.",
                    "Try again?",
                    windows::BoxQuestion,
                    {22, 58, 17, 25, 35, "", 0},
                    {7, 3},
                    0},
        WaitingCase{
            "AlertBeepsOnce", "Out of luck.", "", windows::BoxAlert, {23, 58, 16, 34, 0, AnyKey, 26}, {56, 14}, 1},
        WaitingCase{"TwoLinesMovePromptDown",
                    "First",
                    "Second line",
                    windows::BoxNotice,
                    {23, 58, 17, 38, 35, AnyKey, 26},
                    {56, 15},
                    0}),
    testing_support::CaseName());

TEST_F(MessageBoxes, OverlongLinesAreCutToAFullWidthBox)
{
    // Of 100 and 255 characters 74 remain, in columns 3 to 76, which with the same six columns
    // around them fill all 80.
    QueueAction([&] { ExpectBox(before, {1, 80, 17, 3, 3, "", 0}, std::string(74, 'L'), std::string(74, 'M')); });
    QueueKey(KeyY);
    MessageBox(std::string(100, 'L'), std::string(255, 'M'), windows::BoxQuestion);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
}

TEST_F(MessageBoxes, AbortableNoticeStaysUntilKindZero)
{
    MessageBox("Printing...", "", windows::BoxAbortable);
    ExpectBox(before, {29, 52, 16, 35, 0, "Press ESC to abort.", 32}, "Printing...", "");
    EXPECT_EQ(CursorNow(), (Cursor{51, 14}));
    // No key was queued and no idle call was made, so this kind returns at once with the box still
    // up.
    EXPECT_EQ(IdleCalls(), 0);

    MessageBox("", "", windows::BoxRestore);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
    EXPECT_EQ(CursorNow(), (Cursor{7, 3}));

    // The kept cells stay kept: a second kind 0 puts them back again.
    SetCell(12, 40, '#', 0x70);
    MessageBox("", "", windows::BoxRestore);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
}

TEST_F(MessageBoxes, PleaseWaitWithEmptyLinesShowsOnlyThePrompt)
{
    MessageBox("", "", windows::BoxPleaseWait);
    ExpectBox(before, {29, 52, 16, 0, 0, "Please Wait. . .", 33}, "", "");
    // The same resting place as for the abortable notice, although this prompt's 16 characters
    // from column 33 already end at 48.
    EXPECT_EQ(CursorNow(), (Cursor{51, 14}));
}

TEST_F(MessageBoxes, KindZeroBeforeAnyKeptBoxChangesNothing)
{
    MessageBox("ignored", "ignored", windows::BoxRestore);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
    EXPECT_EQ(CursorNow(), (Cursor{7, 3}));
}

// The waiting box must save what it covers apart from the kept cells. If both shared one store,
// the last BoxRestore would bring back the printing notice instead of the screen beneath it.
TEST_F(MessageBoxes, AWaitingBoxOverAKeptOneLeavesItForKindZero)
{
    MessageBox("Printing...", "", windows::BoxAbortable);
    ScreenRows withPrinting = RowsShown();
    QueueAction([&] { EXPECT_EQ(RowText(12, 31, 48), "Get printer ready."); });
    QueueKey(input::KeyEsc);
    MessageBox("Get printer ready.", "", windows::BoxNotice);
    EXPECT_TRUE(SameScreen(withPrinting, RowsShown()));
    EXPECT_EQ(CursorNow(), (Cursor{51, 14}));
    EXPECT_EQ(input::LastKey, input::KeyEsc);

    MessageBox("", "", windows::BoxRestore);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
    EXPECT_EQ(CursorNow(), (Cursor{7, 3}));
}

TEST_F(MessageBoxes, AClickOnAHotZoneEndsTheWaitWithNoZone)
{
    // The zone covers the whole screen, so the click at column 40, row 12 falls inside it, and a
    // LastZone of 0 cannot be a miss.
    input::AddHotZone(1, 25, 1, 80, 5);
    QueueClick(40, 12);
    MessageBox("Paper out or printer not ready.", "Try again?", windows::BoxQuestion);
    EXPECT_EQ(input::LastKey, 0);
    EXPECT_EQ(input::LastZone, 0);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
}

TEST(FlushKeyboard, DiscardsTypedAheadKeys)
{
    testing_support::StartDrawing();
    // Two keys, so that a flush dropping just one would still leave KeyPressed true.
    TypeAhead(KeyY);
    TypeAhead(input::KeyEsc);
    windows::FlushKeyboard();
    EXPECT_FALSE(platform::KeyPressed());
}

}  // namespace
