/*
 * Emulates a PC's BIOS services, mouse driver and ports on top of a memory image. Interrupt picks
 * a service by number, and the service takes its arguments from the register record and puts its
 * results back there. The key ring, cursor and video mode live in the BIOS data area of that
 * memory, while speaker, retrace and interrupt state are variables here. Keys enter through
 * PushKey and leave through KeyboardService. ResetMachine sets up the vectors, ring pointers and
 * video mode that the rest relies on, so it has to come before them.
 */
#include "platform/bios.h"

#include <algorithm>

#include "platform/focus.h"
#include "platform/host.h"
#include "platform/memory.h"

namespace platform {

MouseDriverState MouseDriver;
MachineCounters Counters;

namespace {

// Stays as it was at the reset: the adapter probes answer from it, so a later VideoSetMode does
// not change what they report.
MachineSetup Setup;
bool InterruptFlag = true;

// Port 3DAh: the retrace bit flips on every read, so a wait always completes.
uint8_t RetraceBit = 1;

// Speaker: timer channel 2 divisor (low byte first) and the gate bits of port 61h.
uint16_t SpeakerDivisor = 0;
// False while the next byte for TimerChannel2Port is the low one.
bool DivisorHighNext = false;
uint8_t Port61 = 0;

// The shift flags that went with each key in the BIOS ring, so that function 02h
// reports the state of the moment the key was typed, not of a later key.
uint8_t KeyFlags[(KeyboardBufferEnd - KeyboardBufferStart) / 2];

uint16_t Bda(uint16_t offset) { return PeekWord(BiosDataSegment, offset); }
uint8_t BdaByte(uint16_t offset) { return PeekByte(BiosDataSegment, offset); }

// Slots are two bytes apart, and the step past the last one wraps to the start, so head and tail
// stay inside the ring.
uint16_t NextSlot(uint16_t slot)
{
    slot = static_cast<uint16_t>(slot + 2);
    return slot >= KeyboardBufferEnd ? KeyboardBufferStart : slot;
}

// A vector takes four bytes, offset word first: vector 33h has its offset at 00CCh and its segment
// at 00CEh.
void SetVector(uint8_t number, uint16_t segment, uint16_t offset)
{
    PokeWord(0, static_cast<uint16_t>(number * 4), offset);
    PokeWord(0, static_cast<uint16_t>(number * 4 + 2), segment);
}

// 16 KiB of text pages, all of them spaces in light gray on black.
void ClearScreenMemory(uint16_t segment)
{
    constexpr uint16_t PagesBytes = 0x4000, BlankCell = 0x0720;
    for (uint16_t cell = 0; cell < PagesBytes; cell += 2) PokeWord(segment, cell, BlankCell);
}

bool SpeakerGated() { return (Port61 & SpeakerGates) == SpeakerGates; }

// Brings the host's sound in line with the gates and the divisor. A divisor of 0 counts as
// silence, which also avoids dividing by zero; 1193 gives 1193181 / 1193 = 1000 Hz.
void SpeakerChanged()
{
    bool sounding = SpeakerGated() && SpeakerDivisor != 0;
    if (sounding)
        HostTone(TimerClock / SpeakerDivisor);
    else
        HostSilence();
}

// VideoScrollUp and VideoScrollDown: scroll the window (CH,CL)-(DH,DL) by AL rows, AL = 0 blanks it.
void ScrollWindow(const Registers& r, bool up)
{
    uint16_t segment = ActiveScreenSegment();
    int cols = BdaByte(ColumnsOffset);
    int rows = BdaByte(RowsOffset) + 1;
    if (rows == 1) rows = TextScreenRows;
    int top = r.CH, left = r.CL;
    // The window is cut to the screen; one that is empty after that changes nothing.
    int bottom = std::min<int>(r.DH, rows - 1), right = std::min<int>(r.DL, cols - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // Scrolling by the full height leaves no row with a source inside the window, so all of them
    // turn blank.
    int n = r.AL == 0 || r.AL > height ? height : r.AL;
    auto cell = [&](int row, int col) { return static_cast<uint16_t>(2 * (row * cols + col)); };
    // Starts at the edge the text moves towards, so that a row is read before it is overwritten.
    // Rows 2 to 5 scrolled up by 1: 3 goes to 2, 4 to 3, 5 to 4, and 5 is blanked.
    for (int i = 0; i < height; ++i) {
        int dst = up ? top + i : bottom - i;
        int src = up ? dst + n : dst - n;
        bool blank = up ? src > bottom : src < top;
        for (int col = left; col <= right; ++col) {
            uint16_t word = blank ? static_cast<uint16_t>(r.BH << 8 | ' ') : PeekWord(segment, cell(src, col));
            PokeWord(segment, cell(dst, col), word);
        }
    }
}

void VideoService(Registers& r)
{
    switch (r.AH) {
    case VideoSetMode:
        // The mode is stored first because ActiveScreenSegment chooses the page to clear from it.
        // Mode 83h is stored as 3 and leaves the text in place.
        PokeByte(BiosDataSegment, VideoModeOffset, r.AL & ~ModeKeepsMemory);
        PokeByte(BiosDataSegment, ColumnsOffset, TextScreenColumns);
        if (!(r.AL & ModeKeepsMemory)) ClearScreenMemory(ActiveScreenSegment());
        PokeWord(BiosDataSegment, CursorPositionOffset, 0);
        break;
    case VideoSetCursorShape:
        PokeByte(BiosDataSegment, CursorStartLineOffset, r.CH);
        PokeByte(BiosDataSegment, CursorEndLineOffset, r.CL);
        break;
    case VideoSetCursorPosition:
        // Only page 0 has a cursor here; a call for another page is ignored.
        if (r.BH == 0) {
            PokeByte(BiosDataSegment, CursorPositionOffset, r.DL);
            PokeByte(BiosDataSegment, CursorPositionOffset + 1, r.DH);
        }
        break;
    case VideoReadCursor:
        r.CH = BdaByte(CursorStartLineOffset);
        r.CL = BdaByte(CursorEndLineOffset);
        r.DL = BdaByte(CursorPositionOffset);
        r.DH = BdaByte(CursorPositionOffset + 1);
        break;
    case VideoScrollUp: ScrollWindow(r, true); break;
    case VideoScrollDown: ScrollWindow(r, false); break;
    case VideoReadMode:
        r.AL = BdaByte(VideoModeOffset);
        r.AH = BdaByte(ColumnsOffset);
        r.BH = 0;
        break;
    case VideoDisplayCombination:
        if (r.AL != ReadDisplayCombination) break;
        ++Counters.AdapterProbes;
        // Adapters other than VGA and MCGA leave AL at 0, which tells the caller that the function
        // is not known.
        if (Setup.Display == Adapter::Vga) {
            r.AL = DisplayCombinationKnown;
            r.BX = Setup.VideoMode == MonoTextMode ? VgaMonoDisplay : VgaColorDisplay;
        }
        if (Setup.Display == Adapter::Mcga) {
            r.AL = DisplayCombinationKnown;
            r.BX = Setup.VideoMode == MonoTextMode ? McgaMonoDisplay : McgaColorDisplay;
        }
        break;
    case VideoAlternateSelect:
        if (r.BL != ReturnEgaInformation) break;
        ++Counters.AdapterProbes;
        if (Setup.Display == Adapter::Ega || Setup.Display == Adapter::Vga) {
            r.BH = Setup.VideoMode == MonoTextMode ? 1 : 0;
            r.BL = 3;  // 256 KiB of video memory
            r.CX = 0x0009;
        }
        break;
    default: break;
    }
}

void KeyboardService(Registers& r)
{
    uint16_t head = Bda(KeyboardHeadOffset);
    switch (r.AH) {
    case KeyboardReadKey:
        while (KeyBufferEmpty()) HostIdle();
        head = Bda(KeyboardHeadOffset);
        r.AX = Bda(head);
        // One flag entry belongs to each two-byte slot, hence the halving: the slot 6 bytes into
        // the ring uses entry 3.
        PokeByte(BiosDataSegment, KeyboardFlagsOffset, KeyFlags[(head - KeyboardBufferStart) / 2]);
        PokeWord(BiosDataSegment, KeyboardHeadOffset, NextSlot(head));
        break;
    case KeyboardKeyWaiting:
        if (KeyBufferEmpty()) {
            r.Flags |= ZeroFlag;
        } else {
            r.Flags &= static_cast<uint16_t>(~ZeroFlag);
            r.AX = Bda(head);
        }
        break;
    case KeyboardShiftFlags: r.AL = BdaByte(KeyboardFlagsOffset); break;
    default: break;
    }
}

void MouseService(Registers& r)
{
    ++Counters.MouseCalls;
    switch (r.AX) {
    case MouseShowPointer:
        ++Counters.ShowPointerCalls;
        // Shows stop at 0 but hides go on counting down, so two hides from 0 give -2 and take two
        // shows to undo.
        if (MouseDriver.ShowCount < 0) ++MouseDriver.ShowCount;
        break;
    case MouseHidePointer:
        ++Counters.HidePointerCalls;
        --MouseDriver.ShowCount;
        break;
    case MouseReadState:
        r.BX = MouseDriver.Buttons;
        r.CX = static_cast<uint16_t>(MouseDriver.X);
        r.DX = static_cast<uint16_t>(MouseDriver.Y);
        break;
    default: break;
    }
}

}  // namespace

void Interrupt(uint8_t number, Registers& regs)
{
    switch (number) {
    case VideoInterrupt: VideoService(regs); break;
    case KeyboardInterrupt: KeyboardService(regs); break;
    case MultiplexInterrupt:
        if (regs.AX == MultiplexReleaseTimeSlice) {
            HostIdle();
            regs.AL = 0;
        }
        break;
    case MouseInterrupt: MouseService(regs); break;
    default: break;
    }
}

uint8_t InPort(uint16_t port)
{
    ++Counters.PortReads;
    switch (port) {
    case CrtStatusPort: {
        uint8_t before = RetraceBit;
        RetraceBit ^= HorizontalRetrace;
        // A wait counts as completed when the bit goes from 0 to 1. After a reset the first read
        // gives 0 and the second gives 1, which is one wait.
        if (before == 0 && RetraceBit == HorizontalRetrace) ++Counters.RetraceWaits;
        return RetraceBit;
    }
    case SpeakerPort: return Port61;
    default: return 0xFF;
    }
}

void OutPort(uint16_t port, uint8_t value)
{
    switch (port) {
    // Any write here restarts the byte order, so a divisor left half written cannot shift the next
    // one.
    case TimerControlPort: DivisorHighNext = false; break;
    case TimerChannel2Port:
        // Each byte replaces its own half of the divisor: A9h and then 04h give 04A9h, which is
        // 1193.
        if (DivisorHighNext)
            SpeakerDivisor = static_cast<uint16_t>((SpeakerDivisor & 0x00FF) | value << 8);
        else
            SpeakerDivisor = static_cast<uint16_t>((SpeakerDivisor & 0xFF00) | value);
        DivisorHighNext = !DivisorHighNext;
        // Waits for the high byte, so that this write passes no half-changed pitch to the host.
        // With the gates closed, the divisor is kept until SpeakerPort opens them.
        if (!DivisorHighNext && SpeakerGated()) SpeakerChanged();
        break;
    case SpeakerPort: {
        bool was = SpeakerGated();
        Port61 = value;
        // The host is told only when the pair of gates opens or closes as a whole; going from one
        // open gate to the other changes nothing.
        if (was != SpeakerGated()) SpeakerChanged();
        break;
    }
    default: break;
    }
}

// The flag is only kept for InterruptsEnabled; Interrupt serves its callers whatever it says.
void DisableInterrupts() { InterruptFlag = false; }
void EnableInterrupts() { InterruptFlag = true; }
bool InterruptsEnabled() { return InterruptFlag; }

void ResetMachine(const MachineSetup& setup)
{
    Setup = setup;
    ClearMemory();
    PokeByte(BiosSegment, IretOffset, IretOpcode);
    // Every vector first points at an IRET, which is what DetectMouse takes for a missing driver;
    // the mouse vector is redirected only when the setup has one.
    for (int n = 0; n < 256; ++n) SetVector(static_cast<uint8_t>(n), BiosSegment, IretOffset);
    if (setup.MouseDriver) {
        constexpr uint8_t JumpOpcode = 0xEB;  // anything but an IRET
        PokeByte(BiosSegment, MouseDriverOffset, JumpOpcode);
        SetVector(MouseInterrupt, BiosSegment, MouseDriverOffset);
    }
    PokeWord(BiosDataSegment, KeyboardHeadOffset, KeyboardBufferStart);
    PokeWord(BiosDataSegment, KeyboardTailOffset, KeyboardBufferStart);
    PokeByte(BiosDataSegment, VideoModeOffset, setup.VideoMode);
    PokeByte(BiosDataSegment, ColumnsOffset, TextScreenColumns);
    PokeByte(BiosDataSegment, RowsOffset, setup.RowByte);
    // The BIOS's underline cursor: the character cell's last two scan lines.
    const bool mono = setup.VideoMode == MonoTextMode;
    PokeByte(BiosDataSegment, CursorStartLineOffset, mono ? 11 : 6);
    PokeByte(BiosDataSegment, CursorEndLineOffset, mono ? 12 : 7);
    // Both pages are blanked, so a later change to the other one with ModeKeepsMemory finds spaces
    // there.
    ClearScreenMemory(MonoSegment);
    ClearScreenMemory(ColorSegment);
    MouseDriver = MouseDriverState{};
    Counters = MachineCounters{};
    InitFocus();
    InterruptFlag = true;
    RetraceBit = 1;
    SpeakerDivisor = 0;
    DivisorHighNext = false;
    Port61 = 0;
    std::fill(std::begin(KeyFlags), std::end(KeyFlags), uint8_t{0});
}

const MachineSetup& CurrentSetup() { return Setup; }

// Reads the mode from memory on each call, so a mode change takes effect at once.
uint16_t ActiveScreenSegment()
{
    return PeekByte(BiosDataSegment, VideoModeOffset) == MonoTextMode ? MonoSegment : ColorSegment;
}

std::array<uint16_t, ScreenCells> ActiveScreenCells()
{
    std::array<uint16_t, ScreenCells> cells;
    uint16_t segment = ActiveScreenSegment();
    for (int i = 0; i < ScreenCells; ++i) cells[static_cast<size_t>(i)] = PeekWord(segment, static_cast<uint16_t>(2 * i));
    return cells;
}

bool PushKey(uint16_t code, uint8_t shiftFlags)
{
    uint16_t tail = Bda(KeyboardTailOffset);
    uint16_t next = NextSlot(tail);
    // One slot stays free, because a tail that caught up with the head would look like an empty
    // ring.
    if (next == Bda(KeyboardHeadOffset)) return false;
    // The code and its flags are in place before the tail moves, since moving the tail is what
    // makes the key count as waiting.
    PokeWord(BiosDataSegment, tail, code);
    KeyFlags[(tail - KeyboardBufferStart) / 2] = shiftFlags;
    PokeWord(BiosDataSegment, KeyboardTailOffset, next);
    return true;
}

bool KeyBufferEmpty() { return Bda(KeyboardHeadOffset) == Bda(KeyboardTailOffset); }

}  // namespace platform
