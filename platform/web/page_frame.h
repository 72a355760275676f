#pragma once
// Brings the page's screen from the frame it shows to the emulated PC's text page:
// the cells that changed, each with its code page 437 glyph as Unicode and its
// attribute as it is in video memory. Pure code: the host hands the cells to the
// page, which draws them.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bios.h"

namespace platform::web {

// What the page shows, as far as it has been told.
struct PageFrame {
    std::array<uint16_t, ScreenCells> Cells{};  // character low, attribute high, as in video memory
    bool Valid = false;                         // false: the next frame draws every cell
};

// One cell as the page draws it; the page reads the records from the program's
// memory, so their layout is part of the page's side (page.js).
struct PageCell {
    uint32_t Glyph = 0;     // Unicode
    uint16_t Index = 0;     // row * 80 + column, 0-based
    uint8_t Character = 0;  // code page 437, as in video memory
    uint8_t Attribute = 0;
};
static_assert(sizeof(PageCell) == 8);

// The cells of the page (80 x 25 words as in video memory) that differ from the frame
// shown, every cell when the frame is not valid; the frame then holds the page.
std::vector<PageCell> ChangedCells(PageFrame& shown, const uint16_t* cells);

}  // namespace platform::web
