/*
 * Drives the text console and the keyboard BIOS on the headless machine. The fixture boots, starts
 * the console and gives every screen row a letter of its own, so a test can tell from the letters
 * which rows moved and which stayed. Boot must come before InitConsole, which takes over the state
 * it finds; tests that need another starting state boot again first.
 */
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "platform/memory.h"

namespace {

using namespace platform;
using namespace platform::headless;

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        Boot();
        InitConsole();
        // Row 1 holds 'A', row 6 'F' and row 25 'Y', in attribute 0x1E.
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) SetCell(row, col, static_cast<uint8_t>('A' + row - 1), 0x1E);
    }
};

TEST_F(Console, StartUpTakesTheAttributeAtTheCursorWithoutBlink)
{
    Boot();
    // 0x9E is 0x1E with the blink bit 0x80 set.
    SetCell(1, 1, ' ', 0x9E);
    InitConsole();
    EXPECT_EQ(TextAttr(), 0x1E);
}

TEST_F(Console, StartUpSwitchesAGraphicsModeToColourText)
{
    MachineSetup setup;
    setup.VideoMode = 0x12;
    Boot(setup);
    InitConsole();
    EXPECT_EQ(PeekByte(BiosDataSegment, VideoModeOffset), 3);
}

TEST_F(Console, CursorPositionsCountFromTheWindowAndIgnoreOutside)
{
    // Left, top, right, bottom: 10 columns by 4 rows, with its own 1,1 at screen column 11, row 6.
    SetWindow(11, 6, 20, 9);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    GotoXY(10, 4);
    EXPECT_EQ(WhereX(), 10);
    EXPECT_EQ(WhereY(), 4);
    // One step past each edge: left, top, right (11 of 10), bottom (5 of 4).
    const struct {
        uint8_t X, Y;
    } outside[] = {{0, 1}, {1, 0}, {11, 1}, {1, 5}};
    for (const auto& p : outside) {
        GotoXY(p.X, p.Y);
        EXPECT_EQ(WhereX(), 10);
        EXPECT_EQ(WhereY(), 4);
    }
}

TEST_F(Console, AnInvalidWindowIsIgnored)
{
    SetWindow(11, 6, 20, 9);
    SetWindow(30, 6, 20, 9);
    SetWindow(1, 1, 81, 25);
    GotoXY(10, 4);
    EXPECT_EQ(WhereX(), 10);  // still the 10-column window
    // A wider window would accept column 11, so this tells the two apart.
    GotoXY(11, 1);
    EXPECT_EQ(WhereX(), 10);
}

TEST_F(Console, WritingWrapsAndScrollsInsideTheWindowOnly)
{
    SetWindow(11, 6, 15, 7);
    TextColor(0x0F);
    TextBackground(0x04);
    WriteText("abcdefg\nxy");
    // "abcde" wrapped at the window's edge, "fg" below it, then the line end on the
    // bottom row scrolled the window: row 6 now holds "fg" over the old row 7, row 7 "xy".
    EXPECT_EQ(RowText(6, 11, 15), "fgGGG");
    EXPECT_EQ(RowText(7, 11, 15), "xy   ");
    EXPECT_EQ(AttrAt(7, 11), 0x4F);
    // Column 15 was not written after the scroll, so its 0x4F shows that the new row was blanked
    // in the current colours.
    EXPECT_EQ(AttrAt(7, 15), 0x4F);
    EXPECT_EQ(RowText(6, 10, 10), "F");
    EXPECT_EQ(RowText(6, 16, 16), "F");
    EXPECT_EQ(RowText(8, 11, 15), "HHHHH");
}

TEST_F(Console, InsertAndDeleteLineMoveTheRowsBelowTheCursor)
{
    SetWindow(1, 4, 80, 8);  // rows D..H
    TextColor(0x00);
    TextBackground(0x07);
    // Window row 2 is screen row 5, the 'E' row. Deleting it moves F, G and H up to rows 5 to 7.
    GotoXY(1, 2);
    DeleteLine();
    EXPECT_EQ(CharAt(4, 1), 'D');
    EXPECT_EQ(CharAt(5, 1), 'F');
    EXPECT_EQ(CharAt(7, 1), 'H');
    EXPECT_EQ(CharAt(8, 1), ' ');
    EXPECT_EQ(AttrAt(8, 80), 0x70);
    EXPECT_EQ(CharAt(9, 1), 'I');
    GotoXY(1, 1);
    InsertLine();
    EXPECT_EQ(CharAt(4, 1), ' ');
    EXPECT_EQ(AttrAt(4, 1), 0x70);
    EXPECT_EQ(CharAt(5, 1), 'D');
    EXPECT_EQ(CharAt(8, 1), 'H');
    EXPECT_EQ(CharAt(9, 1), 'I');
}

TEST_F(Console, TonesGoThroughTheTimerAndThePort)
{
    // The PC timer's divisor has 16 bits; 18 Hz would need about 66,000, so no tone may start.
    Tone(18);
    EXPECT_TRUE(Tones().empty());
    Tone(1000);
    Delay(30);
    Tone(500);  // a new divisor while the speaker sounds
    Delay(10);
    Silence();
    std::vector<ToneRecord> tones = Tones();
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].Hertz, 1000u);
    EXPECT_EQ(tones[0].Length, 30u);
    EXPECT_EQ(tones[1].Hertz, 500u);
    EXPECT_EQ(tones[1].Length, 10u);
    EXPECT_EQ(tones[2].Hertz, 0u);
}

TEST_F(Console, KeyPressedLeavesTheKeyInTheBuffer)
{
    EXPECT_FALSE(KeyPressed());
    TypeAhead(0x011B);
    EXPECT_TRUE(KeyPressed());
    // A KeyPressed that took the key would answer false here.
    EXPECT_TRUE(KeyPressed());
    Registers r{};
    r.AH = KeyboardReadKey;
    Interrupt(KeyboardInterrupt, r);
    EXPECT_EQ(r.AX, 0x011B);
    EXPECT_FALSE(KeyPressed());
}

TEST(KeyboardBios, ReportsTheShiftStateOfEachKeyWhenItIsTaken)
{
    Boot();
    TypeAhead(0x2D00, CtrlFlag | AltFlag);
    TypeAhead(0x1E61, 0);
    Registers r{};
    // AH is still 0, which takes the first key; function 2 must then report that key's flags, not
    // those of the key queued last.
    Interrupt(0x16, r);
    r.AH = 0x02;
    Interrupt(0x16, r);
    EXPECT_EQ(r.AL & (CtrlFlag | AltFlag), CtrlFlag | AltFlag);
    r.AH = 0x00;
    Interrupt(0x16, r);
    EXPECT_EQ(r.AX, 0x1E61);
    r.AH = 0x02;
    Interrupt(0x16, r);
    EXPECT_EQ(r.AL, 0);
}

TEST(KeyboardBios, AFullBufferLosesTheKey)
{
    Boot();
    int taken = 0;
    while (PushKey(0x1E61, 0)) ++taken;
    // The BIOS ring has 16 slots and keeps one free to tell full from empty.
    EXPECT_EQ(taken, 15);
}

}  // namespace
