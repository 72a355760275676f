#pragma once
// Copies of screen rectangles, so that a box shown over the screen for a while can
// put back exactly what lay under it, at the same place or elsewhere.

#include <cstdint>

namespace screen {

// Room for the whole 80 x 25 screen, so every caller can use the one buffer type.
constexpr uint8_t RegionMaxCols = 80;
constexpr uint8_t RegionMaxRows = 25;

// Width, height, then the cells row by row, each the character byte followed by the
// attribute byte as in screen memory, rows Width cells apart. A zero-filled buffer is
// an empty region.
struct RegionBuffer {
    uint8_t Width;
    uint8_t Height;
    uint8_t Cells[2 * RegionMaxCols * RegionMaxRows];
};

// The height x width cells whose top-left cell is (row, col). Callers keep the
// rectangle on the screen; what lies outside the screen or beyond the buffer's room
// is left out of the copy, and a rectangle that starts off the screen is empty.
void SaveRegion(uint8_t row, uint8_t col, uint8_t height, uint8_t width, RegionBuffer& buf);

// Puts the saved cells back with their top-left cell on (row, col), which may lie
// off the screen: only the cells that fall on the screen are written.
void RestoreRegion(int8_t row, int8_t col, const RegionBuffer& buf);

}  // namespace screen
