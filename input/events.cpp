#include "input/events.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/error_tone.h"

namespace input {

HotZone* HotZoneList;
KeyCode LastKey;
uint16_t LastZone;
int16_t MouseCol, MouseRow;

namespace {

constexpr uint16_t LeftButton = 0x01, RightButton = 0x02, MiddleButton = 0x04;

// A held repeat zone reports at most 40 times a second.
constexpr uint32_t RepeatPause = 25;

void PollDevices()
{
    LastKey = PollKey();
    GetMouseState(MouseButtons, MouseX, MouseY);
}

// Polls until done() holds, giving the time slice away after every poll that did
// not end the wait.
template <typename Done>
void PollUntil(Done done)
{
    for (PollDevices(); !done(); PollDevices()) ReleaseTimeSlice();
}

void ComputeMouseCell()
{
    MouseCol = static_cast<int16_t>(MouseX / platform::MouseUnitsPerCell + 1);
    MouseRow = static_cast<int16_t>(MouseY / platform::MouseUnitsPerCell + 1);
}

}  // namespace

void InitInput()
{
    ClearHotZones();
    MouseCol = -1;
    MouseRow = -1;
    LastZone = 0;
}

void WaitEvent()
{
    ShowPointer();
    PollUntil([] { return LastKey != 0 || MouseButtons != 0; });
    ComputeMouseCell();
    if (MouseButtons & RightButton) {
        LastKey = KeyEsc;
        WaitButtonsUp();
    } else if (MouseButtons & MiddleButton) {
        LastKey = KeySpace;
        WaitButtonsUp();
    }
    HidePointer();
    LastZone = 0;
    if (!(MouseButtons & LeftButton)) return;
    if (FindHotZone() < RepeatZoneBase) {
        // An ordinary click counts where the button went down, so MouseCol and
        // MouseRow keep the cell of the press.
        ShowPointer();
        WaitButtonsUp();
        GetMouseState(MouseButtons, MouseX, MouseY);
        HidePointer();
    } else {
        platform::Delay(RepeatPause);
    }
    LastKey = 0;
    LastZone = FindHotZone();
}

void WaitMouseChange()
{
    uint16_t buttons = MouseButtons;
    int16_t x = MouseX, y = MouseY;
    ShowPointer();
    PollUntil([&] { return LastKey != 0 || MouseButtons != buttons || MouseX != x || MouseY != y; });
    ComputeMouseCell();
    HidePointer();
    if (MouseButtons & RightButton) LastKey = KeyEsc;
}

void UpdateMousePos()
{
    GetMouseState(MouseButtons, MouseX, MouseY);
    ComputeMouseCell();
}

// The walk goes on past a match, so of overlapping zones the oldest one counts.
uint16_t FindHotZone()
{
    uint16_t code = NoZone;
    for (const HotZone* zone = HotZoneList; zone != nullptr; zone = zone->Next)
        if (zone->LeftCol <= MouseCol && MouseCol <= zone->RightCol && zone->TopRow <= MouseRow &&
            MouseRow <= zone->BottomRow)
            code = zone->Code;
    return code;
}

// Out of memory here ends the program through the internal-failure stop (operator
// new throws, and the program's entry turns that into exit code 254); with fewer
// than twenty zones alive at once it does not happen in practice.
void AddHotZone(uint8_t top, uint8_t bottom, uint8_t left, uint8_t right, uint16_t code)
{
    HotZoneList = new HotZone{top, bottom, left, right, code, HotZoneList};
}

void ClearHotZones()
{
    while (HotZoneList != nullptr) {
        HotZone* next = HotZoneList->Next;
        delete HotZoneList;
        HotZoneList = next;
    }
}

void SaveHotZones(HotZoneSlot& slot)
{
    slot = HotZoneList;
    HotZoneList = nullptr;
}

void RestoreHotZones(HotZoneSlot& slot)
{
    ClearHotZones();
    HotZoneList = slot;
    slot = nullptr;
}

void Beep()
{
    platform::Tone(platform::BeepHighHz);
    platform::Delay(platform::BeepNoteMs);
    platform::Tone(platform::BeepLowHz);
    platform::Delay(platform::BeepNoteMs);
    platform::Silence();
}

}  // namespace input
