#include "input/mouse.h"

#include "platform/bios.h"
#include "platform/memory.h"

namespace input {

bool MousePresent;
bool PointerVisible;
uint16_t MouseButtons;
int16_t MouseX, MouseY;

namespace {

constexpr uint16_t MouseVectorOffset = platform::MouseInterrupt * 4;  // offset word, then segment word

platform::Registers CallDriver(uint16_t function)
{
    platform::Registers r{};
    r.AX = function;
    platform::Interrupt(platform::MouseInterrupt, r);
    return r;
}

}  // namespace

bool DetectMouse()
{
    uint16_t offset = platform::PeekWord(0, MouseVectorOffset);
    uint16_t segment = platform::PeekWord(0, MouseVectorOffset + 2);
    if (offset == 0 && segment == 0) return false;
    // With no driver loaded the vector still points somewhere: at a lone IRET.
    return platform::PeekByte(segment, offset) != platform::IretOpcode;
}

// The driver is deliberately not reset here, so it keeps the pointer settings the
// user gave it before the shell started.
void InitMouse()
{
    MousePresent = DetectMouse();
    MouseButtons = 0;
    MouseX = -1;
    MouseY = -1;
    PointerVisible = false;
}

void GetMouseState(uint16_t& buttons, int16_t& x, int16_t& y)
{
    if (!MousePresent) return;
    platform::Registers r = CallDriver(platform::MouseReadState);
    buttons = r.BX;
    x = static_cast<int16_t>(r.CX);
    y = static_cast<int16_t>(r.DX);
}

// The driver counts shows and hides; calling it only on a real change keeps that
// counter balanced however often the shell asks.
void ShowPointer()
{
    if (!MousePresent || PointerVisible) return;
    CallDriver(platform::MouseShowPointer);
    PointerVisible = true;
}

void HidePointer()
{
    if (!MousePresent || !PointerVisible) return;
    CallDriver(platform::MouseHidePointer);
    PointerVisible = false;
}

void ReleaseTimeSlice()
{
    platform::Registers r{};
    r.AX = platform::MultiplexReleaseTimeSlice;
    platform::Interrupt(platform::MultiplexInterrupt, r);
}

void WaitButtonsUp()
{
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    for (;;) {
        buttons = 0;
        GetMouseState(buttons, x, y);
        if (buttons == 0) return;
        ReleaseTimeSlice();
    }
}

}  // namespace input
