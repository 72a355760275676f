#pragma once
// The BIOS services, ports and mouse driver of the emulated PC, called the way the
// shell would call them on a real machine: a register record and an interrupt number.

#include <cstdint>

namespace platform {

// Each register with its byte halves on one line, as a table.
// clang-format off
struct Registers {
    union { uint16_t AX; struct { uint8_t AL, AH; }; };
    union { uint16_t BX; struct { uint8_t BL, BH; }; };
    union { uint16_t CX; struct { uint8_t CL, CH; }; };
    union { uint16_t DX; struct { uint8_t DL, DH; }; };
    uint16_t Flags;
};
// clang-format on

constexpr uint16_t ZeroFlag = 0x0040;

// INT 10h (video), 16h (keyboard), 2Fh (AX=1680h: release the time slice) and
// 33h (mouse driver; only call it when the vector shows a driver).
void Interrupt(uint8_t number, Registers& regs);

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

enum class Adapter { Mda, Cga, Ega, Mcga, Vga };

struct MachineSetup {
    Adapter Display = Adapter::Vga;
    uint8_t VideoMode = 3;    // 3 colour text, 7 monochrome text
    uint8_t RowByte = 24;     // 0040:0084h, rows minus one; 0 where the BIOS keeps none
    bool MouseDriver = true;  // the INT 33h vector points at a driver, not at an IRET
};

// Resets the whole machine: memory image, keyboard, mouse driver, speaker, counters.
void ResetMachine(const MachineSetup& setup);
const MachineSetup& CurrentSetup();

// The screen page the video BIOS shows: B000h in mode 7, B800h otherwise.
uint16_t ActiveScreenSegment();

// Shift flags of the BIOS data area (0040:0017h), as INT 16h function 02h reports them.
constexpr uint8_t ShiftFlag = 0x02, CtrlFlag = 0x04, AltFlag = 0x08;

// Host side of the keyboard: a key typed with the given shift flags. False when the
// BIOS buffer is full and the key is lost, as on a PC.
bool PushKey(uint16_t code, uint8_t shiftFlags);
bool KeyBufferEmpty();

// In text mode the mouse driver counts 8 units per character cell.
constexpr int16_t MouseUnitsPerCell = 8;
// The driver's coordinate of a 1-based cell column or row: its cell's first unit.
constexpr int16_t MouseUnitsOfCell(int cell) { return static_cast<int16_t>((cell - 1) * MouseUnitsPerCell); }

// Host side of the mouse driver.
struct MouseDriverState {
    uint16_t Buttons = 0;  // bit 0 left, 1 right, 2 middle
    int16_t X = 0;         // MouseUnitsPerCell units per character cell
    int16_t Y = 0;
    int16_t ShowCount = -1;  // the pointer is shown while this is 0 or more
};
extern MouseDriverState MouseDriver;

// What the machine saw, for tests and benchmarks.
struct MachineCounters {
    uint32_t MouseCalls = 0;  // INT 33h calls of any function
    uint32_t ShowPointerCalls = 0;
    uint32_t HidePointerCalls = 0;
    uint32_t AdapterProbes = 0;  // INT 10h 1A00h and 12h/BL=10h calls
    uint32_t RetraceWaits = 0;   // completed waits for a horizontal retrace on port 3DAh
    uint32_t PortReads = 0;      // port reads of any kind
};
extern MachineCounters Counters;

// Speaker: timer channel 2 runs at 1193181 Hz divided by the divisor.
constexpr uint32_t TimerClock = 1193181;

}  // namespace platform
