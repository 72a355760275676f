#pragma once
// Strings, fills and frames written straight into text screen memory. Rows and
// columns are 1-based, row first. Nothing is clipped: callers keep to the screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/bios.h"
#include "screen/display.h"

namespace screen {

// The screen the shell's layouts are drawn for.
constexpr uint8_t ScreenWidth = platform::TextScreenColumns, ScreenHeight = platform::TextScreenRows;

// As an attribute argument: leave the attribute bytes as they are.
constexpr uint8_t KeepAttr = 0x55;

// Corners, edges and fill: top-left, top, top-right, left, fill, right,
// bottom-left, bottom, bottom-right.
using FrameChars = std::array<uint8_t, 9>;
extern const FrameChars SingleFrame;
extern const FrameChars DoubleFrame;

// The screen cell (row, col) in screen memory.
uint8_t* CellAddress(uint8_t row, uint8_t col);

void WriteAt(uint8_t row, uint8_t col, uint8_t attr, std::string_view s);
void WriteCharsAt(uint8_t row, uint8_t col, std::string_view s);
void WriteCentered(uint8_t row, uint8_t left, uint8_t right, uint8_t attr, std::string_view s);
// The column where WriteCentered starts a string of that length between the columns.
int CenteredColumn(uint8_t left, uint8_t right, std::size_t length);

// Heights and widths count as signed 8-bit: 255 is -1, and nothing is drawn for
// zero or less.
void FillBox(uint8_t row, uint8_t col, uint8_t height, uint8_t width, uint8_t attr, uint8_t ch);
void FillAttr(uint8_t row, uint8_t col, uint8_t height, uint8_t width, uint8_t attr);
void DrawFrame(uint8_t row, uint8_t col, uint8_t height, uint8_t width, uint8_t fillAttr, uint8_t frameAttr,
               const FrameChars& chars);

// On a CGA: wait for the start of a horizontal retrace with interrupts disabled; the
// caller touches one cell and enables them again.
void WaitRetrace();

// One access to a cell of screen memory, timed to a retrace on a CGA so that the
// display shows no snow.
template <typename Access>
void AccessCell(Access access)
{
    if (ScreenState.SnowCheck) WaitRetrace();
    access();
    if (ScreenState.SnowCheck) platform::EnableInterrupts();
}

}  // namespace screen
