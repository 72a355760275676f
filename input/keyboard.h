#pragma once
// The shell's access to the keyboard BIOS (INT 16h): a key read without waiting.

#include <cstdint>

namespace input {

// The waiting key's code (scan code high, character low, bit 15 for Ctrl+Alt), or 0.
uint16_t PollKey();

}  // namespace input
