/*
 * Finds the text screen's size, segment and need for retrace waits from the BIOS data area and two
 * video interrupts, and reads or sets the cursor shape. DetectDisplay leaves its results in
 * ScreenState, which the cell-writing code reads on every access, so it has to run before anything
 * is drawn.
 */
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
    // The byte holds the row count less one, so a stored 0 comes out as 1 and is replaced by the
    // standard height.
    if (ScreenState.ScreenRows == 1) ScreenState.ScreenRows = TextScreenRows;
    ScreenState.SnowCheck = false;
    ScreenState.ScreenOffset = 0;
    if (PeekByte(BiosDataSegment, VideoModeOffset) == MonoTextMode) {
        ScreenState.ScreenSegment = MonoSegment;
        return;
    }
    ScreenState.ScreenSegment = ColorSegment;
    // A colour display counts as a CGA until one of the probes finds newer hardware; monochrome
    // has returned before this.
    ScreenState.SnowCheck = true;
    if (ProbeMcga()) ScreenState.SnowCheck = false;
    if (ProbeEga()) ScreenState.SnowCheck = false;
}

bool ProbeMcga()
{
    using namespace platform;
    Registers r{};
    r.AH = VideoDisplayCombination;
    r.AL = ReadDisplayCombination;
    Interrupt(VideoInterrupt, r);
    // AL alone shows that the function exists; BL then has to name one of the two MCGA displays.
    return r.AL == DisplayCombinationKnown && (r.BL == McgaMonoDisplay || r.BL == McgaColorDisplay);
}

// A BIOS without the function leaves BH as it was.
bool ProbeEga()
{
    constexpr uint8_t Unanswered = 0xFF;
    Registers r{};
    r.AH = platform::VideoAlternateSelect;
    r.BL = platform::ReturnEgaInformation;
    r.BH = Unanswered;
    Interrupt(platform::VideoInterrupt, r);
    return r.BH != Unanswered;
}

void SetCursorShape(uint8_t start, uint8_t end)
{
    Registers r{};
    r.AH = platform::VideoSetCursorShape;
    r.CH = start;
    r.CL = end;
    Interrupt(platform::VideoInterrupt, r);
}

uint16_t GetCursorShape()
{
    Registers r{};
    r.AH = platform::VideoReadCursor;
    r.BH = 0;
    Interrupt(platform::VideoInterrupt, r);
    return static_cast<uint16_t>(r.CH << 8 | r.CL);
}

}  // namespace screen
