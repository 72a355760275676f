#pragma once
// Turns what the page reports of its keyboard and pointer into what the PC's keyboard
// BIOS and mouse driver would have seen. A key comes as KeyboardEvent.code, which
// names the key's place on the keyboard whatever the layout, and KeyboardEvent.key,
// the character it typed in the layout in use (or the key's name); the place gives
// the PC's scan code, and the BIOS code comes from the shared table by scan code and
// the character. Pure code: the host feeds it what the page's listeners queued.

#include <cstdint>
#include <string_view>

namespace platform::web {

// The modifier bits the page reports with a key.
constexpr int ShiftModifier = 1, CtrlModifier = 2, AltModifier = 4, AltGraphModifier = 8;

struct KeyStroke {
    uint16_t Code = 0;       // BIOS key code; 0 when the key types nothing the PC knows
    uint8_t ShiftFlags = 0;  // ShiftFlag, CtrlFlag, AltFlag of the BIOS data area
};

KeyStroke TranslateKey(std::string_view code, std::string_view key, int modifiers);

// One report of the page towards the emulated PC, through the host's input queue.
struct PageInput {
    enum Kind : int32_t { None, Key, Pointer, Wheel } What = None;
    int32_t Code = 0, ShiftFlags = 0;  // Key: what TranslateKey gave
    int32_t Buttons = 0;               // Pointer: bit 0 left, 1 right, 2 middle
    int32_t Column = 0, Row = 0;       // Pointer: the 1-based cell under it, on the screen
    int32_t Steps = 0;                 // Wheel: below 0 away from the user, above 0 towards
};

// Keys for the BIOS keyboard buffer, the pointer for the driver's buttons and position
// (MouseUnitsPerCell units per cell). A step of the wheel is the Up or Down key, as on
// the other hosts: the PC mouse has no wheel.
void TakePageInput(const PageInput& input);

}  // namespace platform::web
