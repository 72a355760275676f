#include "platform/bios_keys.h"

#include <array>

#include "platform/bios.h"
#include "platform/cp437.h"

namespace platform {

namespace {

struct KeyCodes {
    uint16_t Plain = 0, Shift = 0, Ctrl = 0, Alt = 0;
};

constexpr uint16_t Code(int scan, int character) { return static_cast<uint16_t>(scan << 8 | character); }

// Ctrl makes the letter's control character; Alt gives the scan code alone.
constexpr KeyCodes Letter(int scan, char lower)
{
    return {Code(scan, lower), Code(scan, lower - 'a' + 'A'), Code(scan, lower - 'a' + 1), Code(scan, 0)};
}

constexpr KeyCodes Sign(int scan, char plain, char shifted, int ctrl = 0, int alt = 0)
{
    return {Code(scan, plain), Code(scan, shifted), static_cast<uint16_t>(ctrl), static_cast<uint16_t>(alt)};
}

// Alt with the digit row gives 78h-83h, from 1 to =.
constexpr KeyCodes Digit(int scan, char plain, char shifted, int ctrl = 0)
{
    return Sign(scan, plain, shifted, ctrl, Code(scan + 0x76, 0));
}

// F1-F10: 3Bh-44h alone, 54h-5Dh with Shift, 5Eh-67h with Ctrl, 68h-71h with Alt.
constexpr KeyCodes FunctionKey(int n)
{
    return {Code(0x3B + n, 0), Code(0x54 + n, 0), Code(0x5E + n, 0), Code(0x68 + n, 0)};
}

// The cursor keys of the keypad without Num Lock; the digits they type with Num Lock
// come as characters.
constexpr KeyCodes CursorKey(int scan, int ctrlScan = 0)
{
    return {Code(scan, 0), Code(scan, 0), ctrlScan == 0 ? uint16_t{0} : Code(ctrlScan, 0), 0};
}

constexpr int TableSize = 0x54;

constexpr std::array<KeyCodes, TableSize> BuildTable()
{
    std::array<KeyCodes, TableSize> t{};
    t[0x01] = {EscKeyCode, EscKeyCode, EscKeyCode, 0};
    t[0x02] = Digit(0x02, '1', '!');
    t[0x03] = Digit(0x03, '2', '@', 0x0300);
    t[0x04] = Digit(0x04, '3', '#');
    t[0x05] = Digit(0x05, '4', '$');
    t[0x06] = Digit(0x06, '5', '%');
    t[0x07] = Digit(0x07, '6', '^', 0x071E);
    t[0x08] = Digit(0x08, '7', '&');
    t[0x09] = Digit(0x09, '8', '*');
    t[0x0A] = Digit(0x0A, '9', '(');
    t[0x0B] = Digit(0x0B, '0', ')');
    t[0x0C] = Digit(0x0C, '-', '_', 0x0C1F);
    t[0x0D] = Digit(0x0D, '=', '+');
    t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0};  // Backspace
    t[0x0F] = {0x0F09, 0x0F00, 0, 0};       // Tab
    const char* top = "qwertyuiop";
    for (int i = 0; i < 10; ++i) t[0x10 + i] = Letter(0x10 + i, top[i]);
    t[0x1A] = Sign(0x1A, '[', '{', 0x1A1B);
    t[0x1B] = Sign(0x1B, ']', '}', 0x1B1D);
    t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0};  // Enter, and the keypad's Enter
    const char* middle = "asdfghjkl";
    for (int i = 0; i < 9; ++i) t[0x1E + i] = Letter(0x1E + i, middle[i]);
    t[0x27] = Sign(0x27, ';', ':');
    t[0x28] = Sign(0x28, '\'', '"');
    t[0x29] = Sign(0x29, '`', '~');
    t[0x2B] = Sign(0x2B, '\\', '|', 0x2B1C);
    const char* bottom = "zxcvbnm";
    for (int i = 0; i < 7; ++i) t[0x2C + i] = Letter(0x2C + i, bottom[i]);
    t[0x33] = Sign(0x33, ',', '<');
    t[0x34] = Sign(0x34, '.', '>');
    t[0x35] = Sign(0x35, '/', '?');              // also the keypad's /
    t[0x37] = Sign(0x37, '*', '*');              // keypad *
    t[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};  // Space
    for (int n = 0; n < 10; ++n) t[0x3B + n] = FunctionKey(n);
    t[0x47] = CursorKey(0x47, 0x77);  // Home
    t[0x48] = CursorKey(0x48);        // Up
    t[0x49] = CursorKey(0x49, 0x84);  // PgUp
    t[0x4A] = Sign(0x4A, '-', '-');   // keypad -
    t[0x4B] = CursorKey(0x4B, 0x73);  // Left
    t[0x4D] = CursorKey(0x4D, 0x74);  // Right
    t[0x4E] = Sign(0x4E, '+', '+');   // keypad +
    t[0x4F] = CursorKey(0x4F, 0x75);  // End
    t[0x50] = CursorKey(0x50);        // Down
    t[0x51] = CursorKey(0x51, 0x76);  // PgDn
    t[0x52] = CursorKey(0x52);        // Ins
    t[0x53] = CursorKey(0x53);        // Del
    return t;
}

constexpr std::array<KeyCodes, TableSize> Table = BuildTable();

}  // namespace

uint16_t BiosKeyCode(uint8_t scanCode, KeyForm form)
{
    if (scanCode >= TableSize) return 0;
    const KeyCodes& codes = Table[scanCode];
    switch (form) {
    case KeyForm::Plain: return codes.Plain;
    case KeyForm::Shift: return codes.Shift;
    case KeyForm::Ctrl: return codes.Ctrl;
    case KeyForm::Alt: return codes.Alt;
    }
    return 0;
}

KeyForm FormOf(const HeldModifiers& held)
{
    if (held.Alt) return KeyForm::Alt;
    if (held.Ctrl) return KeyForm::Ctrl;
    if (held.Shift) return KeyForm::Shift;
    return KeyForm::Plain;
}

uint8_t ShiftFlagsOf(const HeldModifiers& held)
{
    uint8_t flags = 0;
    if (held.Shift) flags |= ShiftFlag;
    if (held.Ctrl) flags |= CtrlFlag;
    if (held.Alt) flags |= AltFlag;
    return flags;
}

bool Printable(char32_t c) { return c >= 0x20 && c != 0x7F; }

uint16_t CharacterCode(uint8_t scanCode, char32_t c)
{
    int byte = Cp437FromUnicode(c);
    if (byte < 0) return 0;
    return static_cast<uint16_t>(scanCode << 8 | byte);
}

bool TypesCharacter(uint8_t scanCode)
{
    if (scanCode >= TableSize) return false;
    return (Table[scanCode].Plain & 0xFF) >= 0x20;
}

// Ctrl and Alt forms are the BIOS's own; alone or with Shift, a key types the
// character of the keyboard layout (and Num Lock) in use. A character key that typed
// nothing (a dead key, a key composing with an input method) makes no code.
uint16_t KeyCodeOf(uint8_t scanCode, KeyForm form, char32_t c)
{
    if (form == KeyForm::Alt || form == KeyForm::Ctrl) return BiosKeyCode(scanCode, form);
    if (Printable(c)) return CharacterCode(scanCode, c);
    if (TypesCharacter(scanCode)) return 0;
    return BiosKeyCode(scanCode, form);
}

}  // namespace platform
