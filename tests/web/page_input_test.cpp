// The page's keys and pointer as the browser host turns them into the emulated PC's
// keyboard buffer and mouse driver state. Keys are given as a browser reports them:
// KeyboardEvent.code (the key's place), KeyboardEvent.key (what it typed in the
// layout in use, or its name) and the modifiers held.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "platform/input_queue.h"
#include "platform/memory.h"
#include "platform/web/page_input.h"
#include "tests/support/bios_keyboard.h"
#include "tests/support/named_case.h"

namespace {

using namespace platform;
using namespace platform::web;
using testing_support::DeliverInputOnce;
using testing_support::KeysInTheBiosBuffer;
using testing_support::PrintTo;

// One key press and what it must become. A BiosCode of 0 means the press gives no key at all, and
// ShiftFlags then goes unchecked.
struct KeyCase {
    const char* Name;
    const char* Code;
    const char* Key;
    int Modifiers;
    uint16_t BiosCode;
    uint8_t ShiftFlags;
};

class PageKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PageKeys, GiveTheBiosCodeAndShiftFlags)
{
    const KeyCase& c = GetParam();
    KeyStroke stroke = TranslateKey(c.Code, c.Key, c.Modifiers);
    // The streamed value adds the actual code in hex to a failure, where the key's byte and the
    // character's byte can be told apart.
    EXPECT_EQ(stroke.Code, c.BiosCode) << std::hex << stroke.Code;
    // A stroke without a code puts no demand on its flags, so a row such as ShiftAloneTypesNothing
    // can hold Shift and still list 0.
    if (c.BiosCode != 0) {
        EXPECT_EQ(stroke.ShiftFlags, c.ShiftFlags);
    }
}

// Short names for the modifiers held, which is the input side of the table. They are not the
// ShiftFlag, CtrlFlag and AltFlag of the last column, which are the expected keyboard flags.
constexpr int Shift = ShiftModifier, Ctrl = CtrlModifier, Alt = AltModifier, AltGraph = AltGraphModifier;

// The high byte of a code follows the key's place and the low byte the character typed: KeyQ
// typing "a" gives 0x10 and 0x61, so 0x1061. Case comes from the typed character, which is why
// CapsLockLetter gives 0x1E41 with no modifier. Characters arrive as UTF-8 and leave in code page
// 437, so C3 A9 becomes 0x82; one with no place there gives 0. With AltGraph held, Ctrl and Alt
// leave no flags and the character is kept.
INSTANTIATE_TEST_SUITE_P(
    Keys, PageKeys,
    ::testing::Values(
        KeyCase{"Letter", "KeyA", "a", 0, 0x1E61, 0}, KeyCase{"ShiftedLetter", "KeyA", "A", Shift, 0x1E41, ShiftFlag},
        KeyCase{"CapsLockLetter", "KeyA", "A", 0, 0x1E41, 0},
        KeyCase{"CtrlLetter", "KeyC", "c", Ctrl, 0x2E03, CtrlFlag},
        KeyCase{"AltLetter", "KeyX", "x", Alt, 0x2D00, AltFlag},
        KeyCase{"CtrlAltLetterKeepsBothFlags", "KeyD", "d", Ctrl | Alt, 0x2000, CtrlFlag | AltFlag},
        KeyCase{"AltDigit", "Digit1", "1", Alt, 0x7800, AltFlag}, KeyCase{"Escape", "Escape", "Escape", 0, 0x011B, 0},
        KeyCase{"Enter", "Enter", "Enter", 0, 0x1C0D, 0}, KeyCase{"KeypadEnter", "NumpadEnter", "Enter", 0, 0x1C0D, 0},
        KeyCase{"Tab", "Tab", "Tab", 0, 0x0F09, 0}, KeyCase{"ShiftTab", "Tab", "Tab", Shift, 0x0F00, ShiftFlag},
        KeyCase{"Backspace", "Backspace", "Backspace", 0, 0x0E08, 0}, KeyCase{"Space", "Space", " ", 0, 0x3920, 0},
        KeyCase{"F1", "F1", "F1", 0, 0x3B00, 0}, KeyCase{"F5", "F5", "F5", 0, 0x3F00, 0},
        KeyCase{"ShiftF5", "F5", "F5", Shift, 0x5800, ShiftFlag}, KeyCase{"F10", "F10", "F10", 0, 0x4400, 0},
        KeyCase{"F11IsNoKeyOfThePc", "F11", "F11", 0, 0, 0}, KeyCase{"F12IsNoKeyOfThePc", "F12", "F12", 0, 0, 0},
        KeyCase{"Up", "ArrowUp", "ArrowUp", 0, 0x4800, 0}, KeyCase{"Down", "ArrowDown", "ArrowDown", 0, 0x5000, 0},
        KeyCase{"Left", "ArrowLeft", "ArrowLeft", 0, 0x4B00, 0},
        KeyCase{"Right", "ArrowRight", "ArrowRight", 0, 0x4D00, 0}, KeyCase{"Home", "Home", "Home", 0, 0x4700, 0},
        KeyCase{"End", "End", "End", 0, 0x4F00, 0}, KeyCase{"PageUp", "PageUp", "PageUp", 0, 0x4900, 0},
        KeyCase{"PageDown", "PageDown", "PageDown", 0, 0x5100, 0},
        KeyCase{"CtrlHome", "Home", "Home", Ctrl, 0x7700, CtrlFlag},
        KeyCase{"ShiftUpIsUp", "ArrowUp", "ArrowUp", Shift, 0x4800, ShiftFlag},
        KeyCase{"KeypadWithNumLockTypesTheDigit", "Numpad8", "8", 0, 0x4838, 0},
        KeyCase{"KeypadWithoutNumLockIsTheCursorKey", "Numpad8", "ArrowUp", 0, 0x4800, 0},
        KeyCase{"KeypadMinus", "NumpadSubtract", "-", 0, 0x4A2D, 0},
        KeyCase{"LayoutCharacterOnItsKey", "KeyQ", "a", 0, 0x1061, 0},
        KeyCase{"LayoutCharacterOfCodePage437", "Digit2", "\xC3\xA9", 0, 0x0382, 0},
        KeyCase{"AltGraphCharacterIsNoCtrlAlt", "KeyQ", "@", Ctrl | Alt | AltGraph, 0x1040, 0},
        KeyCase{"AltGraphAloneOnLinux", "KeyQ", "@", AltGraph, 0x1040, 0},
        KeyCase{"CharacterOutsideCodePage437", "KeyE", "\xE2\x82\xAC", 0, 0, 0},
        KeyCase{"DeadKeyTypesNothing", "Quote", "Dead", 0, 0, 0},
        KeyCase{"ShiftAloneTypesNothing", "ShiftLeft", "Shift", Shift, 0, 0},
        KeyCase{"KeyOfNoPcKeyboard", "MediaPlayPause", "MediaPlayPause", 0, 0, 0},
        KeyCase{"BrokenCharacterIsNoCharacter", "KeyA", "\xC3", 0, 0, 0}),
    testing_support::CaseName());

// SetUp runs before each test, so the input queue is initialised anew before a test hands over its
// first input.
class PageInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Boot();
        InitInputQueue();
    }

    // Passes the values on unclamped, so a test can send a position or button bits outside the
    // driver's range.
    static PageInput Pointer(int buttons, int column, int row)
    {
        PageInput input;
        input.What = PageInput::Pointer;
        input.Buttons = buttons;
        input.Column = column;
        input.Row = row;
        return input;
    }
};

// Columns and rows count from 1 on both sides, so the first cell is 1, 1.
struct PointerCase {
    const char* Name;
    int Buttons, Column, Row;  // as the page reports them
    int DriverButtons, DriverColumn, DriverRow;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from PageInputs and make the class ambiguous.
class PagePointer : public PageInputs, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PagePointer, ReachesTheDriver)
{
    const PointerCase& c = GetParam();
    TakePageInput(Pointer(c.Buttons, c.Column, c.Row));
    DeliverInputOnce();
    EXPECT_EQ(MouseDriver.Buttons, c.DriverButtons);
    // The driver keeps its position in mouse units, so the expected cell is converted before it is
    // compared.
    EXPECT_EQ(MouseDriver.X, MouseUnitsOfCell(c.DriverColumn));
    EXPECT_EQ(MouseDriver.Y, MouseUnitsOfCell(c.DriverRow));
}

// Column 95 and row -3 are pulled to 80 and 1. Buttons 1 | 8 | 16 come out as 1, as the two higher
// bits are dropped.
INSTANTIATE_TEST_SUITE_P(Pointers, PagePointer,
                         ::testing::Values(PointerCase{"APressIsAtItsCell", 1, 40, 12, 1, 40, 12},
                                           PointerCase{"BeyondTheScreenIsAtItsEdge", 2, 95, -3, 2, 80, 1},
                                           PointerCase{"OnlyTheDriversThreeButtonsCount", 1 | 8 | 16, 1, 1, 1, 1, 1}),
                         testing_support::CaseName());

TEST_F(PageInputs, WheelStepsAreUpAndDownKeys)
{
    PageInput away;
    away.What = PageInput::Wheel;
    away.Steps = -2;
    // The copy keeps What as Wheel, so only the step count differs.
    PageInput towards = away;
    towards.Steps = 1;
    TakePageInput(away);
    TakePageInput(towards);
    DeliverInputOnce();
    // The sign picks the key and the size its count: -2 gives two Ups, then 1 gives one Down. One
    // delivery brings both inputs, in the order they were taken.
    EXPECT_EQ(KeysInTheBiosBuffer(), (std::vector<uint16_t>{0x4800, 0x4800, 0x5000}));
}

TEST_F(PageInputs, KeysKeepTheirShiftFlags)
{
    PageInput key;
    key.What = PageInput::Key;
    // The same code the table expects for Ctrl with KeyC, set here directly without TranslateKey.
    key.Code = 0x2E03;
    key.ShiftFlags = CtrlFlag;
    TakePageInput(key);
    DeliverInputOnce();
    // This check must come before KeysInTheBiosBuffer, because reading the key is what raises its
    // flag. The mask leaves other keyboard flags out of the comparison.
    EXPECT_EQ(PeekByte(BiosDataSegment, KeyboardFlagsOffset) & CtrlFlag, 0) << "not before the key is read";
    EXPECT_EQ(KeysInTheBiosBuffer(), (std::vector<uint16_t>{0x2E03}));
    EXPECT_EQ(PeekByte(BiosDataSegment, KeyboardFlagsOffset) & CtrlFlag, CtrlFlag);
}

}  // namespace
