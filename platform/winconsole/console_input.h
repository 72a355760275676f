#pragma once
// Turns the Windows console's input records into what the PC's keyboard BIOS and
// mouse driver would have seen. A key event carries the PC's own scan code, the
// character the key typed and the state of the shift keys, so its BIOS code comes
// straight from the scan code table and the character; a mouse event carries the
// buttons held and the cell under the pointer.

#include <windows.h>

#include <cstdint>

#include "platform/winconsole/console_frame.h"

namespace platform::winconsole {

struct KeyStroke {
    uint16_t Code = 0;        // BIOS key code; 0 when the event types no key
    uint8_t ShiftFlags = 0;   // ShiftFlag, CtrlFlag, AltFlag of the BIOS data area
    int Count = 0;            // how often it was typed (the console's repeat count)
};

KeyStroke TranslateKey(const KEY_EVENT_RECORD& key);

enum class RecordEffect {
    Applied,     // the keyboard buffer or the mouse driver's state changed
    Ignored,     // nothing the PC would see: key releases, focus, the wheel
    HeldBack,    // not taken: it changes the buttons, and this round changed them already
    Resized,     // the console's screen buffer changed its size
};

// One record into the emulated PC: keys go into the BIOS keyboard buffer, mouse events
// set the driver's buttons and position (MouseUnitsPerCell units per cell). The shell polls the
// driver, so only one change of the buttons is applied per round (buttonsChanged);
// a second one waits in the console for the next round.
RecordEffect ApplyRecord(const INPUT_RECORD& record, const ScreenPlace& place, bool& buttonsChanged);

}  // namespace platform::winconsole
