#include "platform/winconsole/console_input.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/bios_keys.h"
#include "platform/input_queue.h"

namespace platform::winconsole {

namespace {

constexpr DWORD CtrlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr uint8_t UpScan = 0x48, DownScan = 0x50;
constexpr DWORD AltKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// The modifiers of a key record, as the BIOS tells them apart.
HeldModifiers Held(DWORD state)
{
    return {(state & SHIFT_PRESSED) != 0, (state & CtrlKeys) != 0, (state & AltKeys) != 0};
}

bool TakeKeyEvent(const KEY_EVENT_RECORD& key)
{
    KeyStroke stroke = TranslateKey(key);
    if (stroke.Code == 0) return false;
    for (int i = 0; i < stroke.Count; ++i) TakeKey(stroke.Code, stroke.ShiftFlags);
    return true;
}

// The driver's coordinate of a console cell; outside the screen, its edge.
int16_t DriverUnits(int cell, int first, int cells) { return MouseUnitsOfCell(std::clamp(cell - first + 1, 1, cells)); }

bool TakeMouseEvent(const MOUSE_EVENT_RECORD& mouse, const ScreenPlace& place)
{
    if (mouse.dwEventFlags & MOUSE_HWHEELED) return false;
    if (mouse.dwEventFlags & MOUSE_WHEELED) {
        // The high word of the button state is the distance, away from the user above 0.
        bool away = static_cast<int16_t>(HIWORD(mouse.dwButtonState)) > 0;
        TakeKey(BiosKeyCode(away ? UpScan : DownScan, KeyForm::Plain), 0);
        return true;
    }
    // The console's first three buttons are the driver's bits: left, right, middle.
    MouseSample sample;
    sample.Buttons = static_cast<uint16_t>(mouse.dwButtonState & 0x07);
    sample.X = DriverUnits(mouse.dwMousePosition.X, place.Left, ScreenColumns);
    sample.Y = DriverUnits(mouse.dwMousePosition.Y, place.Top, ScreenRows);
    TakeMouse(sample);
    return true;
}

}  // namespace

KeyStroke TranslateKey(const KEY_EVENT_RECORD& key)
{
    DWORD state = key.dwControlKeyState;
    wchar_t c = key.uChar.UnicodeChar;
    KeyStroke stroke;
    stroke.Count = std::max<int>(1, key.wRepeatCount);
    if (!key.bKeyDown) {
        // Alt with digits on the keypad types the character of that number, given
        // as Alt is let go; the BIOS gives it without a scan code.
        if (key.wVirtualKeyCode == VK_MENU && Printable(c)) stroke.Code = CharacterCode(0, c);
        stroke.ShiftFlags = ShiftFlagsOf(Held(state & ~AltKeys));
        stroke.Count = 1;
        return stroke;
    }
    // AltGr reaches the console as right Alt with left Ctrl; what it types is a
    // character of the layout, not a Ctrl+Alt combination.
    if (Printable(c) && (state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED)) state &= ~(AltKeys | CtrlKeys);
    stroke.Code = KeyCodeOf(static_cast<uint8_t>(key.wVirtualScanCode), FormOf(Held(state)), c);
    stroke.ShiftFlags = ShiftFlagsOf(Held(state));
    return stroke;
}

bool TakeRecord(const INPUT_RECORD& record, const ScreenPlace& place)
{
    switch (record.EventType) {
    case KEY_EVENT: return TakeKeyEvent(record.Event.KeyEvent);
    case MOUSE_EVENT: return TakeMouseEvent(record.Event.MouseEvent, place);
    default: return false;
    }
}

}  // namespace platform::winconsole
