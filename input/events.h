#pragma once
// The one event wait of every screen, the table of clickable hot zones, and the
// error tone.

#include <cstdint>

namespace input {

// Scan code in the high byte, character in the low byte; bit 15 when Ctrl and Alt
// were both held. 0 is no key.
using KeyCode = uint16_t;

constexpr KeyCode KeyEsc = 0x011B;
constexpr KeyCode KeyBackspace = 0x0E08;
constexpr KeyCode KeyTab = 0x0F09;
constexpr KeyCode KeyShiftTab = 0x0F00;
constexpr KeyCode KeyEnter = 0x1C0D;
constexpr KeyCode KeySpace = 0x3920;
constexpr KeyCode KeyF1 = 0x3B00;
constexpr KeyCode KeyF5 = 0x3F00;
constexpr KeyCode KeyF10 = 0x4400;
constexpr KeyCode KeyHome = 0x4700;
constexpr KeyCode KeyUp = 0x4800;
constexpr KeyCode KeyPgUp = 0x4900;
constexpr KeyCode KeyLeft = 0x4B00;
constexpr KeyCode KeyRight = 0x4D00;
constexpr KeyCode KeyEnd = 0x4F00;
constexpr KeyCode KeyDown = 0x5000;
constexpr KeyCode KeyPgDn = 0x5100;
constexpr KeyCode CtrlAltBit = 0x8000;

// Zone codes: 1 up to NoZone are ordinary zones, NoZone is a click outside every
// zone, RepeatZoneBase and up report again and again while the button is held.
constexpr uint16_t NoZone = 9999;
constexpr uint16_t RepeatZoneBase = 10000;

struct HotZone {
    uint8_t TopRow;
    uint8_t BottomRow;
    uint8_t LeftCol;
    uint8_t RightCol;
    uint16_t Code;
    HotZone* Next;
};

// A list head that holds a screen's zones while another screen runs over it.
using HotZoneSlot = HotZone*;

extern HotZone* HotZoneList;  // newest zone first
extern KeyCode LastKey;
extern uint16_t LastZone;
extern int16_t MouseCol, MouseRow;

void InitInput();
void WaitEvent();
void WaitMouseChange();
void UpdateMousePos();
uint16_t FindHotZone();
void AddHotZone(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right, uint16_t code);
void ClearHotZones();
void SaveHotZones(HotZoneSlot& slot);
void RestoreHotZones(HotZoneSlot& slot);
void Beep();

}  // namespace input
