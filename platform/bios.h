#pragma once
// The BIOS services, ports and mouse driver of the emulated PC, called the way the
// shell would call them on a real machine: a register record and an interrupt number.

#include <array>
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

// The interrupts the shell calls, with the function in AH (the BIOS) or AX. The
// mouse driver's may only be called when its vector shows a driver.
constexpr uint8_t VideoInterrupt = 0x10;
constexpr uint8_t KeyboardInterrupt = 0x16;
constexpr uint8_t MultiplexInterrupt = 0x2F;
constexpr uint8_t MouseInterrupt = 0x33;

// Video BIOS functions. Rows and columns count from 0.
constexpr uint8_t VideoSetMode = 0x00;            // AL the mode, with ModeKeepsMemory the screen stays
constexpr uint8_t VideoSetCursorShape = 0x01;     // CH the start line, CL the end line
constexpr uint8_t VideoSetCursorPosition = 0x02;  // BH the page, DH the row, DL the column
constexpr uint8_t VideoReadCursor = 0x03;         // page 0: the shape in CH and CL, the position in DH and DL
// AL rows (0 blanks the window), BH the new rows' attribute, CH and CL the window's
// top-left cell, DH and DL its bottom-right one.
constexpr uint8_t VideoScrollUp = 0x06, VideoScrollDown = 0x07;
constexpr uint8_t VideoReadMode = 0x0F;  // AL the mode, AH the columns
// With BL = ReturnEgaInformation, an EGA or a later adapter changes BH; other BIOSes
// leave it.
constexpr uint8_t VideoAlternateSelect = 0x12, ReturnEgaInformation = 0x10;
// With AL = ReadDisplayCombination, a BIOS that knows the function sets AL to
// DisplayCombinationKnown and BL to the active display's code.
constexpr uint8_t VideoDisplayCombination = 0x1A, ReadDisplayCombination = 0x00, DisplayCombinationKnown = 0x1A;
constexpr uint8_t VgaMonoDisplay = 0x07, VgaColorDisplay = 0x08;
constexpr uint8_t McgaMonoDisplay = 0x0B, McgaColorDisplay = 0x0C;

// The text screen of the video modes below; BIOSes that keep no row count have 25 rows.
constexpr uint8_t TextScreenColumns = 80, TextScreenRows = 25;
// The same screen as the hosts' frames hold it: words of video memory, row by row.
constexpr int ScreenColumns = TextScreenColumns, ScreenRows = TextScreenRows, ScreenCells = ScreenColumns * ScreenRows;

// Video modes, as the BIOS data area and VideoReadMode give them.
constexpr uint8_t ColorTextMode = 3, MonoTextMode = 7;
constexpr uint8_t ModeKeepsMemory = 0x80;

// Keyboard BIOS functions.
constexpr uint8_t KeyboardReadKey = 0x00;     // waits for a key: AH the scan code, AL the character
constexpr uint8_t KeyboardKeyWaiting = 0x01;  // ZeroFlag when none waits, else the key in AX, left in the buffer
constexpr uint8_t KeyboardShiftFlags = 0x02;  // AL the shift flags

// Mouse driver functions.
constexpr uint16_t MouseShowPointer = 0x0001;
constexpr uint16_t MouseHidePointer = 0x0002;
constexpr uint16_t MouseReadState = 0x0003;  // BX the buttons, CX and DX the position

// Gives the rest of the time slice to the system; AL is 0 afterwards where it did.
constexpr uint16_t MultiplexReleaseTimeSlice = 0x1680;

void Interrupt(uint8_t number, Registers& regs);

// Ports: the CRT status of a colour adapter, the timer's channel 2 and its control
// port, and the port whose two low bits gate that channel onto the speaker.
constexpr uint16_t CrtStatusPort = 0x3DA;
constexpr uint8_t HorizontalRetrace = 0x01;  // bit of CrtStatusPort
constexpr uint16_t TimerChannel2Port = 0x42;
constexpr uint16_t TimerControlPort = 0x43;
constexpr uint8_t Channel2SquareWave = 0xB6;  // channel 2, divisor low byte then high byte, mode 3
constexpr uint16_t SpeakerPort = 0x61;
constexpr uint8_t SpeakerGates = 0x03;  // both bits: the speaker sounds the timer's tone

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

enum class Adapter { Mda, Cga, Ega, Mcga, Vga };

struct MachineSetup {
    Adapter Display = Adapter::Vga;
    uint8_t VideoMode = ColorTextMode;  // or MonoTextMode
    uint8_t RowByte = 24;               // 0040:0084h, rows minus one; 0 where the BIOS keeps none
    bool MouseDriver = true;            // the INT 33h vector points at a driver, not at an IRET
};

// Resets the whole machine: memory image, keyboard, mouse driver, speaker, counters.
void ResetMachine(const MachineSetup& setup);
const MachineSetup& CurrentSetup();

// The screen page the video BIOS shows: B000h in mode 7, B800h otherwise.
uint16_t ActiveScreenSegment();
// That page's cells, character low and attribute high, as the hosts show them.
std::array<uint16_t, ScreenCells> ActiveScreenCells();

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
