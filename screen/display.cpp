#include "screen/display.h"

#include "platform/bios.h"
#include "platform/memory.h"

namespace screen {

using platform::Interrupt;
using platform::Registers;

ScreenInfo ScreenState;

void InitScreen() { DetectDisplay(); }

void DetectDisplay()
{
    using namespace platform;
    ScreenState.ScreenCols = PeekByte(BiosDataSegment, ColumnsOffset);
    ScreenState.ScreenRows = static_cast<uint8_t>(PeekByte(BiosDataSegment, RowsOffset) + 1);
    if (ScreenState.ScreenRows == 1) ScreenState.ScreenRows = 25;
    ScreenState.SnowCheck = false;
    ScreenState.ScreenOffset = 0;
    if (PeekByte(BiosDataSegment, VideoModeOffset) == 7) {
        ScreenState.ScreenSegment = MonoSegment;
        return;
    }
    ScreenState.ScreenSegment = ColorSegment;
    ScreenState.SnowCheck = true;
    if (ProbeMcga()) ScreenState.SnowCheck = false;
    if (ProbeEga()) ScreenState.SnowCheck = false;
}

bool ProbeMcga()
{
    Registers r{};
    r.AX = 0x1A00;
    Interrupt(0x10, r);
    return r.AL == 0x1A && (r.BL == 0x0B || r.BL == 0x0C);
}

bool ProbeEga()
{
    Registers r{};
    r.AH = 0x12;
    r.BL = 0x10;
    r.BH = 0xFF;
    Interrupt(0x10, r);
    return r.BH != 0xFF;
}

void SetCursorShape(uint8_t start, uint8_t end)
{
    Registers r{};
    r.AH = 0x01;
    r.CH = start;
    r.CL = end;
    Interrupt(0x10, r);
}

uint16_t GetCursorShape()
{
    Registers r{};
    r.AH = 0x03;
    r.BH = 0;
    Interrupt(0x10, r);
    return static_cast<uint16_t>(r.CH << 8 | r.CL);
}

}  // namespace screen
