#pragma once
// What a host has read from its keyboard and mouse but the shell has not seen yet,
// kept as the PC keeps it: keys for the BIOS buffer, and the mouse as its driver
// keeps it, the state the shell reads plus a few button changes. Both are bounded,
// so a flood of reports costs a few entries and never holds up a key for long.
//
// The order of arrival holds between keys and the mouse, and the shell sees them one
// step at a time: it polls keys and buttons together, and a key that comes with a
// press is lost to it.

#include <cstdint>

namespace platform {

struct MouseSample {
    uint16_t Buttons = 0;  // bit 0 left, 1 right, 2 middle
    int16_t X = 0, Y = 0;  // driver units, 8 per cell
};

constexpr int PendingButtonChanges = 8, PendingKeys = 15;

void InitInputQueue();

// A key, queued for the BIOS buffer; dropped when PendingKeys already wait, as a
// full BIOS buffer drops it.
void TakeKey(uint16_t code, uint8_t shiftFlags);

// A mouse report. Motion moves the newest state, and a button change is queued; after
// a key, either is queued behind it. When PendingButtonChanges states wait, two of
// them become one: the newest with the report, or two side by side when a key came
// last (with a key between every two, the oldest goes). The last state holds, and
// nothing passes a key.
void TakeMouse(const MouseSample& sample);

// One step for the shell, unless this call of the host has made one already
// (handedOver, set here): the keys up to the next waiting button change, or that
// change. True when it handed anything over.
bool DeliverInput(bool& handedOver);

}  // namespace platform
