#pragma once
// The shell's only access to the mouse driver (INT 33h). Without a usable mouse
// every mouse operation does nothing.

#include <cstdint>

namespace input {

extern bool MousePresent;
extern bool PointerVisible;
extern uint16_t MouseButtons;   // bit 0 left, bit 1 right, bit 2 middle
extern int16_t MouseX, MouseY;  // driver units, MouseUnitsPerCell per character cell

void InitMouse();
bool DetectMouse();
void GetMouseState(uint16_t& buttons, int16_t& x, int16_t& y);
void ShowPointer();
void HidePointer();
void WaitButtonsUp();
// Between polls that found nothing: gives the rest of the time slice away, so a
// waiting shell costs the machine nothing.
void ReleaseTimeSlice();

}  // namespace input
