/*
 * Copies rectangles of character and attribute pairs between screen memory and a RegionBuffer, one
 * timed cell access at a time. SaveRegion records the clipped size in the buffer, and
 * RestoreRegion relies on that size to find each row again.
 */
#include "screen/regions.h"

#include <algorithm>

#include "screen/display.h"
#include "screen/screen_write.h"

namespace screen {

namespace {

// One cell, both bytes.
void CopyCell(uint8_t* to, const uint8_t* from)
{
    AccessCell([&] {
        to[0] = from[0];
        to[1] = from[1];
    });
}

}  // namespace

void SaveRegion(uint8_t row, uint8_t col, uint8_t height, uint8_t width, RegionBuffer& buf)
{
    bool onScreen = row >= 1 && row <= ScreenState.ScreenRows && col >= 1 && col <= ScreenState.ScreenCols;
    // Clipped to the right edge and the buffer: on 80 columns, col 75 with width 10 keeps 80 - 75
    // + 1 = 6 columns.
    int w = onScreen ? std::min({int(width), ScreenState.ScreenCols - col + 1, int(RegionMaxCols)}) : 0;
    int h = onScreen ? std::min({int(height), ScreenState.ScreenRows - row + 1, int(RegionMaxRows)}) : 0;
    buf.Width = static_cast<uint8_t>(w);
    buf.Height = static_cast<uint8_t>(h);
    uint8_t* saved = buf.Cells;
    for (int r = 0; r < h; ++r) {
        const uint8_t* cell = CellAddress(static_cast<uint8_t>(row + r), col);
        for (int c = 0; c < w; ++c, cell += 2, saved += 2) CopyCell(saved, cell);
    }
}

void RestoreRegion(int8_t row, int8_t col, const RegionBuffer& buf)
{
    int w = buf.Width, h = buf.Height, top = row, left = col;
    if (left > ScreenState.ScreenCols || left + w - 1 < 1) return;
    if (top > ScreenState.ScreenRows || top + h - 1 < 1) return;
    // A size beyond the buffer's limits would make the row offsets below run past Cells.
    if (w == 0 || h == 0 || w > RegionMaxCols || h > RegionMaxRows) return;
    // Cells above or left of the screen are skipped in the buffer too: col -2 with w 10 gives
    // skipCols 3, so saved columns 3 to 9 land on screen columns 1 to 7.
    int skipRows = top < 1 ? 1 - top : 0;
    int skipCols = left < 1 ? 1 - left : 0;
    top += skipRows;
    left += skipCols;
    int rows = std::min(h - skipRows, ScreenState.ScreenRows - top + 1);
    int cols = std::min(w - skipCols, ScreenState.ScreenCols - left + 1);
    for (int r = 0; r < rows; ++r) {
        // Rows are w cells apart in the buffer even when fewer are written, so the source is
        // worked out afresh for each row.
        const uint8_t* saved = buf.Cells + 2 * ((skipRows + r) * w + skipCols);
        uint8_t* cell = CellAddress(static_cast<uint8_t>(top + r), static_cast<uint8_t>(left));
        for (int c = 0; c < cols; ++c, cell += 2, saved += 2) CopyCell(cell, saved);
    }
}

}  // namespace screen
