#pragma once
// Turns the bytes a terminal sends for keys and mouse reports into what the PC's
// keyboard BIOS and mouse driver would have seen: BIOS key codes (scan code high,
// character low, as INT 16h function 00h reports them) with the shift flags of the
// moment, and mouse button states at terminal cells. Pure code: no terminal, no clock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal {

// Modifiers as xterm counts them (its parameter is 1 + these bits); Meta counts as Alt.
constexpr uint8_t ModShift = 1, ModAlt = 2, ModCtrl = 4, ModMeta = 8;

// Grouped as the keyboard groups them.
// clang-format off
enum class PcKey : uint8_t {
    Esc, Enter, Tab, Backspace,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    KeypadCentre,
};
// clang-format on
constexpr size_t PcKeyCount = static_cast<size_t>(PcKey::KeypadCentre) + 1;  // the last key of the list

struct InputEvent {
    bool Mouse = false;
    uint16_t Code = 0;       // key: BIOS key code
    uint8_t ShiftFlags = 0;  // key: ShiftFlag, CtrlFlag, AltFlag
    uint16_t Buttons = 0;    // mouse: held after the report; bit 0 left, 1 right, 2 middle
    int Column = 0;          // mouse: terminal cell, 1-based
    int Row = 0;
    // An answer to a mode query (DECRPM), neither key nor mouse: the mode and its
    // state, 0 where the terminal does not know the mode.
    int Mode = 0, ModeState = 0;
};

// A key string the terminal description names (terminfo), tried before the
// built-in forms so that a terminal's own strings win.
struct KeyString {
    std::string Bytes;
    PcKey Key;
    uint8_t Modifiers;
};

struct KeyDecoder {
    std::string Pending;            // the start of a sequence still arriving
    bool SkippingOverlong = false;  // the rest of a sequence too long to be one is still arriving
    std::vector<KeyString> KeyStrings;
    bool BackspaceIsCtrlH = false;  // the terminal's Backspace sends 08h
    bool Utf8 = true;               // characters arrive as UTF-8, else as Latin-1 bytes
    uint16_t Buttons = 0;           // mouse buttons held, from the reports so far
};

// The BIOS code of a PC key with the xterm modifier bits, 0 where the PC has none.
uint16_t BiosCode(PcKey key, uint8_t modifiers);

// Only strings that begin with Esc are kept; a terminal's other keys are single bytes.
void AddKeyString(std::vector<KeyString>& keys, std::string_view bytes, PcKey key, uint8_t modifiers = 0);
void AddKeyString(KeyDecoder& decoder, std::string_view bytes, PcKey key, uint8_t modifiers = 0);

// Appends the events of every complete key or report; the start of a sequence stays
// pending until more bytes come or the caller gives up waiting.
void DecodeBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<InputEvent>& events);
bool InputPending(const KeyDecoder& decoder);
// What is pending may be a key that only the end of the wait tells (a lone Esc, Alt
// with a character); false when nothing is, or only a sequence begun, which waits
// for its rest and for nothing else.
bool WaitsForEscapeDelay(const KeyDecoder& decoder);
// Nothing more came in time: a lone Esc is the Esc key, Esc followed by a character
// is Alt and that character, and the start of a character that came alone is
// dropped. A sequence begun ("ESC [" and what follows it, "ESC O" and a byte of its
// own) stays pending: a terminal sent it, and a loaded machine may bring its rest late.
void DecodePendingAsComplete(KeyDecoder& decoder, std::vector<InputEvent>& events);

}  // namespace platform::terminal
