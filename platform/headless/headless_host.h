#pragma once
// The scripted machine that tests run the shell on: queued keys, mouse actions and
// test actions, a virtual clock, recorded tones, readable screen cells, and a program
// end that comes back to the test as an exception.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios.h"

namespace platform::headless {

// Thrown by the program's end (exit code and exit hooks done).
struct ProgramEnded {
    int Code;
};

// Thrown when the shell waits for input and the test queued none: a clear failure
// instead of a hang.
struct InputExhausted : std::runtime_error {
    InputExhausted() : std::runtime_error("the shell waits for input, but no queued input is left") {}
};

// Resets the machine, clock, queues and records. Without a setup: a VGA in colour
// text mode 3 with a mouse driver.
void Boot(const MachineSetup& setup = {});
MachineSetup SetupFor(Adapter adapter);

// The shift flags that keys are queued with.
using platform::AltFlag;
using platform::CtrlFlag;
using platform::ShiftFlag;

// Input, taken one item at each wait of the shell (INT 2Fh idle, INT 16h 00h); while
// a mouse button is held, a mouse item at the front of the queue is also taken by a
// pause (console Delay), as a held button on a repeat zone needs. Input a test takes
// into the hosts' shared queue (platform/input_queue.h) goes first: one step at each
// wait, pause and poll, as the hosts for users hand it over.
void QueueKey(uint16_t code, uint8_t shiftFlags = 0);
// The mouse moves to the cell (column, row) with the buttons held: 1 left, 2 right, 4 middle.
void QueueMouse(uint16_t buttons, int column, int row);
void QueueClick(int column, int row, uint16_t button = 1);  // press, then release
void QueueAction(std::function<void()> action);
std::size_t QueuedInput();

// A key already typed: straight into the BIOS buffer.
void TypeAhead(uint16_t code, uint8_t shiftFlags = 0);

// The screen page shown: B000h in mode 7, B800h otherwise. Rows and columns 1-based.
uint8_t CharAt(int row, int column);
uint8_t AttrAt(int row, int column);
std::string RowText(int row, int firstColumn = 1, int lastColumn = 80);
void SetCell(int row, int column, uint8_t ch, uint8_t attr);
// The cursor shape as the video BIOS keeps it: start line high, end line low.
uint16_t CursorShape();

uint64_t Now();

struct ToneRecord {
    uint32_t Hertz;  // 0: silence
    uint64_t Start;
    uint64_t Length;  // up to the next change; open tones count up to Now()
};
std::vector<ToneRecord> Tones();
int BeepCount();  // tones started at the error tone's high note

// Text the console driver wrote while no full screen was shown.
const std::string& ConsoleOutput();

int IdleCalls();

}  // namespace platform::headless
