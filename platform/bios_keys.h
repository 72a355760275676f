#pragma once
// The key codes of the PC's keyboard BIOS by the scan code of the key, as INT 16h
// function 00h reports them (scan code in the high byte, character in the low byte)
// for the key alone and with Shift, Ctrl or Alt held. Character keys carry the
// characters of the US layout. Forms that only the enhanced functions report (F11,
// F12, Alt+Esc, Ctrl+Up and the like) and keys that make no code are 0.

#include <cstdint>

namespace platform {

// Esc, alone or with Shift or Ctrl: the key that stops every wait.
constexpr uint16_t EscKeyCode = 0x011B;

enum class KeyForm : uint8_t { Plain, Shift, Ctrl, Alt };

uint16_t BiosKeyCode(uint8_t scanCode, KeyForm form);

// The modifier keys held with a key, as a host reads them.
struct HeldModifiers {
    bool Shift = false, Ctrl = false, Alt = false;
};
// Which of the key's codes they give: Alt before Ctrl before Shift.
KeyForm FormOf(const HeldModifiers& held);
// The shift flags of the BIOS data area (0040:0017h) while they are held.
uint8_t ShiftFlagsOf(const HeldModifiers& held);

// A character a keyboard layout types, not a control character.
bool Printable(char32_t c);
// A character typed on the key of that scan code; 0 for a character that code page
// 437 lacks.
uint16_t CharacterCode(uint8_t scanCode, char32_t c);
// The code of a key pressed with the modifiers of that form, where the host's keyboard
// layout made the character c of it (0 when it made none).
uint16_t KeyCodeOf(uint8_t scanCode, KeyForm form, char32_t c);

// True for the keys that type a character: letters, digits, signs, the space bar and
// the keypad's *, - and +.
bool TypesCharacter(uint8_t scanCode);

}  // namespace platform
