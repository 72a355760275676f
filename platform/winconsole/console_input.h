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
    uint16_t Code = 0;       // BIOS key code; 0 when the event types no key
    uint8_t ShiftFlags = 0;  // ShiftFlag, CtrlFlag, AltFlag of the BIOS data area
    int Count = 0;           // how often it was typed (the console's repeat count)
};

KeyStroke TranslateKey(const KEY_EVENT_RECORD& key);

// One record towards the emulated PC, through the host's input queue: keys for the
// BIOS keyboard buffer, mouse reports for the driver's buttons and position
// (MouseUnitsPerCell units per cell). A step of the wheel is the Up or Down key, as
// on terminals: the PC mouse has no wheel. False for what the PC would not see: key
// releases, focus and menu records, sideways wheel steps.
bool TakeRecord(const INPUT_RECORD& record, const ScreenPlace& place);

}  // namespace platform::winconsole
