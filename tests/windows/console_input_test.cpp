// The console's input records as the console host turns them into the emulated PC's
// keyboard buffer and mouse driver state. Key events are given as the Windows console
// reports them: virtual key, the PC scan code, the character and the control-key state.

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <vector>

#include "input/keyboard.h"
#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "platform/input_queue.h"
#include "platform/winconsole/console_input.h"
#include "tests/support/named_case.h"

namespace {

using namespace platform;
using namespace platform::winconsole;

KEY_EVENT_RECORD KeyEvent(WORD virtualKey, WORD scan, wchar_t character, DWORD state, bool down = true)
{
    KEY_EVENT_RECORD key{};
    key.bKeyDown = down;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = scan;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
    return key;
}

INPUT_RECORD KeyRecord(const KEY_EVENT_RECORD& key)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent = key;
    return record;
}

INPUT_RECORD MouseRecord(int x, int y, DWORD buttons, DWORD flags = 0)
{
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)};
    record.Event.MouseEvent.dwButtonState = buttons;
    record.Event.MouseEvent.dwEventFlags = flags;
    return record;
}

struct KeyCase {
    const char* Name;
    WORD VirtualKey, Scan;
    wchar_t Character;
    DWORD State;
    uint16_t Code;
    uint8_t ShiftFlags;
};

using testing_support::PrintTo;

class KeyEventTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyEventTest, GivesTheBiosCodeAndShiftFlags)
{
    const KeyCase& c = GetParam();
    KeyStroke stroke = TranslateKey(KeyEvent(c.VirtualKey, c.Scan, c.Character, c.State));
    EXPECT_EQ(stroke.Code, c.Code) << std::hex << stroke.Code;
    if (c.Code != 0) {
        EXPECT_EQ(stroke.ShiftFlags, c.ShiftFlags);
        EXPECT_EQ(stroke.Count, 1);
    }
}

constexpr DWORD Shift = SHIFT_PRESSED, Ctrl = LEFT_CTRL_PRESSED, Alt = LEFT_ALT_PRESSED;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEventTest,
    ::testing::Values(
        // Keys without a character: the scan code table.
        KeyCase{"Down", VK_DOWN, 0x50, 0, 0, 0x5000, 0}, KeyCase{"F5", VK_F5, 0x3F, 0, 0, 0x3F00, 0},
        KeyCase{"ShiftF1", VK_F1, 0x3B, 0, Shift, 0x5400, ShiftFlag},
        KeyCase{"CtrlF10", VK_F10, 0x44, 0, Ctrl, 0x6700, CtrlFlag},
        KeyCase{"AltF1", VK_F1, 0x3B, 0, Alt, 0x6800, AltFlag},
        KeyCase{"CtrlLeft", VK_LEFT, 0x4B, 0, Ctrl, 0x7300, CtrlFlag},
        KeyCase{"CtrlPgUp", VK_PRIOR, 0x49, 0, RIGHT_CTRL_PRESSED, 0x8400, CtrlFlag},
        KeyCase{"GreyUpWithShift", VK_UP, 0x48, 0, Shift | ENHANCED_KEY, 0x4800, ShiftFlag},
        KeyCase{"Esc", VK_ESCAPE, 0x01, 0x1B, 0, 0x011B, 0}, KeyCase{"Enter", VK_RETURN, 0x1C, 0x0D, 0, 0x1C0D, 0},
        KeyCase{"KeypadEnter", VK_RETURN, 0x1C, 0x0D, ENHANCED_KEY, 0x1C0D, 0},
        KeyCase{"CtrlEnter", VK_RETURN, 0x1C, 0x0A, Ctrl, 0x1C0A, CtrlFlag},
        KeyCase{"Backspace", VK_BACK, 0x0E, 0x08, 0, 0x0E08, 0},
        KeyCase{"CtrlBackspace", VK_BACK, 0x0E, 0x7F, Ctrl, 0x0E7F, CtrlFlag},
        KeyCase{"Tab", VK_TAB, 0x0F, 0x09, 0, 0x0F09, 0},
        KeyCase{"ShiftTab", VK_TAB, 0x0F, 0x09, Shift, 0x0F00, ShiftFlag},
        // Characters: the scan code with the character of the layout in use.
        KeyCase{"Letter", 'A', 0x1E, L'a', 0, 0x1E61, 0},
        KeyCase{"ShiftedLetter", 'A', 0x1E, L'A', Shift, 0x1E41, ShiftFlag},
        KeyCase{"LetterWithCapsLock", 'A', 0x1E, L'A', CAPSLOCK_ON, 0x1E41, 0},
        KeyCase{"Space", VK_SPACE, 0x39, L' ', 0, 0x3920, 0},
        KeyCase{"KeypadDigitWithNumLock", VK_NUMPAD8, 0x48, L'8', NUMLOCK_ON, 0x4838, 0},
        KeyCase{"KeypadSlash", VK_DIVIDE, 0x35, L'/', ENHANCED_KEY, 0x352F, 0},
        KeyCase{"UmlautOfAGermanLayout", VK_OEM_7, 0x28, L'\u00E4', 0, 0x2884, 0},
        KeyCase{"AltGrCharacterIsNoCtrlAlt", 'Q', 0x10, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, 0x1040, 0},
        // Ctrl and Alt forms are the BIOS's own.
        KeyCase{"CtrlLetter", 'A', 0x1E, 0x01, Ctrl, 0x1E01, CtrlFlag},
        KeyCase{"CtrlTwo", '2', 0x03, 0, Ctrl, 0x0300, CtrlFlag},
        KeyCase{"AltLetter", 'X', 0x2D, L'x', Alt, 0x2D00, AltFlag},
        KeyCase{"AltDigit", '1', 0x02, L'1', Alt, 0x7800, AltFlag},
        KeyCase{"AltEquals", VK_OEM_PLUS, 0x0D, L'=', Alt, 0x8300, AltFlag},
        KeyCase{"CtrlAltLetterIsTheAltForm", 'A', 0x1E, 0, Ctrl | Alt, 0x1E00, CtrlFlag | AltFlag},
        // No code: what INT 16h function 00h never reports, and keys that type nothing.
        KeyCase{"F11", VK_F11, 0x57, 0, 0, 0, 0}, KeyCase{"F12", VK_F12, 0x58, 0, 0, 0, 0},
        KeyCase{"CtrlUp", VK_UP, 0x48, 0, Ctrl, 0, 0}, KeyCase{"AltEsc", VK_ESCAPE, 0x01, 0x1B, Alt, 0, 0},
        KeyCase{"ShiftAlone", VK_SHIFT, 0x2A, 0, Shift, 0, 0}, KeyCase{"CtrlBreak", VK_CANCEL, 0x46, 0x03, Ctrl, 0, 0},
        KeyCase{"DeadKey", VK_OEM_5, 0x29, 0, 0, 0, 0},
        KeyCase{"CharacterCodePage437LacksIsDropped", 'E', 0x12, L'\u20AC', 0, 0, 0},
        KeyCase{"WindowsKey", VK_LWIN, 0x5B, 0, ENHANCED_KEY, 0, 0}),
    testing_support::CaseName());

TEST(KeyEvent, AReleaseTypesNothing) { EXPECT_EQ(TranslateKey(KeyEvent('A', 0x1E, L'a', 0, false)).Code, 0); }

// Alt held while digits are typed on the keypad gives the character of that number
// when Alt is let go, without a scan code.
TEST(KeyEvent, AltWithKeypadDigitsTypesTheCharacterAsAltIsLetGo)
{
    EXPECT_EQ(TranslateKey(KeyEvent(VK_NUMPAD1, 0x4F, 0, Alt | NUMLOCK_ON)).Code, 0);
    KeyStroke released = TranslateKey(KeyEvent(VK_MENU, 0x38, L'\u00E9', NUMLOCK_ON, false));
    EXPECT_EQ(released.Code, 0x0082);
    EXPECT_EQ(released.ShiftFlags, 0);
}

class ConsoleRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Boot();
        InitInputQueue();
    }

    bool Take(const INPUT_RECORD& record) { return TakeRecord(record, Place); }
    // One call of the host: the shell's next step of input.
    bool Deliver()
    {
        bool handedOver = false;
        return DeliverInput(handedOver);
    }

    // The keys the shell reads, bit 15 for Ctrl with Alt included.
    std::vector<uint16_t> KeysRead()
    {
        while (Deliver()) {
        }
        std::vector<uint16_t> keys;
        while (uint16_t key = input::PollKey()) keys.push_back(key);
        return keys;
    }

    ScreenPlace Place{20, 3};  // the screen centred in a 120 x 31 window
};

TEST_F(ConsoleRecords, KeysReachTheShellWithTheirShiftState)
{
    EXPECT_TRUE(Take(KeyRecord(KeyEvent(VK_F5, 0x3F, 0, 0))));
    EXPECT_TRUE(Take(KeyRecord(KeyEvent('A', 0x1E, 0, Ctrl | Alt))));
    EXPECT_FALSE(Take(KeyRecord(KeyEvent(VK_F5, 0x3F, 0, 0, false))));
    EXPECT_FALSE(Take(KeyRecord(KeyEvent(VK_CONTROL, 0x1D, 0, Ctrl))));
    EXPECT_EQ(KeysRead(), (std::vector<uint16_t>{0x3F00, 0x9E00}));
}

TEST_F(ConsoleRecords, AKeyHeldDownIsTypedAsOftenAsItRepeated)
{
    KEY_EVENT_RECORD held = KeyEvent(VK_DOWN, 0x50, 0, 0);
    held.wRepeatCount = 3;
    Take(KeyRecord(held));
    EXPECT_EQ(KeysRead(), (std::vector<uint16_t>{0x5000, 0x5000, 0x5000}));
}

struct MouseCase {
    const char* Name;
    int X, Y;
    DWORD Buttons;
    uint16_t DriverButtons;
    int16_t DriverX, DriverY;
};

class MouseRecordTest : public ConsoleRecords, public ::testing::WithParamInterface<MouseCase> {};

// Positions are the screen's cells, 8 units each, from the place the screen has in
// the console; outside the screen they stay at its edge.
TEST_P(MouseRecordTest, SetsTheDriversButtonsAndPosition)
{
    const MouseCase& c = GetParam();
    EXPECT_TRUE(Take(MouseRecord(c.X, c.Y, c.Buttons)));
    Deliver();
    EXPECT_EQ(MouseDriver.Buttons, c.DriverButtons);
    EXPECT_EQ(MouseDriver.X, c.DriverX);
    EXPECT_EQ(MouseDriver.Y, c.DriverY);
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, MouseRecordTest,
    ::testing::Values(MouseCase{"LeftAtTheTopLeftCell", 20, 3, FROM_LEFT_1ST_BUTTON_PRESSED, 1, 0, 0},
                      MouseCase{"LeftInTheMiddle", 20 + 40, 3 + 12, FROM_LEFT_1ST_BUTTON_PRESSED, 1, 320, 96},
                      MouseCase{"RightAtTheBottomRightCell", 20 + 79, 3 + 24, RIGHTMOST_BUTTON_PRESSED, 2, 632, 192},
                      MouseCase{"Middle", 25, 4, FROM_LEFT_2ND_BUTTON_PRESSED, 4, 40, 8},
                      MouseCase{"OtherButtonsAreNotTheDrivers", 25, 4, FROM_LEFT_3RD_BUTTON_PRESSED, 0, 40, 8},
                      MouseCase{"LeftOfAndAboveTheScreen", 2, 0, 0, 0, 0, 0},
                      MouseCase{"RightOfAndBelowTheScreen", 119, 30, 0, 0, 632, 192}),
    testing_support::CaseName());

// The shell polls the driver, so a press and a release that arrive together must be
// seen one after the other: one change of the buttons at each call of the host,
// moves between them applied as they come.
TEST_F(ConsoleRecords, OneChangeOfTheButtonsPerCallOfTheHost)
{
    Take(MouseRecord(30, 5, 0, MOUSE_MOVED));
    Take(MouseRecord(31, 5, FROM_LEFT_1ST_BUTTON_PRESSED));
    Take(MouseRecord(32, 6, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED));
    Take(MouseRecord(32, 6, 0));
    EXPECT_EQ(MouseDriver.Buttons, 0) << "nothing before the host hands it over";
    EXPECT_EQ(MouseDriver.X, 80) << "a move without a change of the buttons is applied at once";
    ASSERT_TRUE(Deliver());
    EXPECT_EQ(MouseDriver.Buttons, 1);
    EXPECT_EQ(MouseDriver.X, 96);
    EXPECT_EQ(MouseDriver.Y, 24);
    ASSERT_TRUE(Deliver());
    EXPECT_EQ(MouseDriver.Buttons, 0);
    EXPECT_FALSE(Deliver());
}

// The PC mouse has no wheel: a step is the arrow key it means, as on terminals.
TEST_F(ConsoleRecords, AWheelStepIsAnArrowKey)
{
    EXPECT_TRUE(Take(MouseRecord(50, 9, 0x00780000, MOUSE_WHEELED)));  // away from the user
    EXPECT_TRUE(Take(MouseRecord(50, 9, 0xFF880000, MOUSE_WHEELED)));  // towards the user
    EXPECT_FALSE(Take(MouseRecord(50, 9, 0x00780000, MOUSE_HWHEELED)));
    EXPECT_EQ(KeysRead(), (std::vector<uint16_t>{0x4800, 0x5000}));
    EXPECT_EQ(MouseDriver.Buttons, 0);
}

TEST_F(ConsoleRecords, FocusMenuAndSizeRecordsChangeNothing)
{
    for (WORD type : {WORD{FOCUS_EVENT}, WORD{MENU_EVENT}, WORD{WINDOW_BUFFER_SIZE_EVENT}}) {
        INPUT_RECORD record{};
        record.EventType = type;
        EXPECT_FALSE(Take(record)) << type;
    }
    EXPECT_FALSE(Deliver());
    EXPECT_TRUE(KeysRead().empty());
}

}  // namespace
