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

// True for the keys that type a character: letters, digits, signs, the space bar and
// the keypad's *, - and +.
bool TypesCharacter(uint8_t scanCode);

}  // namespace platform
