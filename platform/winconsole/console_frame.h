#pragma once
// Brings the console's screen buffer from the frame it shows to the emulated PC's
// text page: the cells that changed go out as runs along a row, each character as
// its code page 437 glyph and each attribute as it is in video memory, since the
// console's attribute bits are the PC's (blue 1, green 2, red 4, intensity 8, the
// background above them). Pure code: the host writes the runs.

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bios.h"

namespace platform::winconsole {

// What the console shows, as far as we have told it.
struct ConsoleFrame {
    std::array<uint16_t, ScreenCells> Cells{};  // character low, attribute high, as in video memory
    bool Valid = false;                         // false: the next frame writes every cell
};

// Cells [First, Last] of one row, 0-based.
struct CellRun {
    int Row = 0, First = 0, Last = 0;
    bool operator==(const CellRun&) const = default;
};

// The runs of cells of the page (80 x 25 words as in video memory) that differ from
// the frame shown, every row whole when the frame is not valid; the frame then holds
// the page.
std::vector<CellRun> ChangedRuns(ConsoleFrame& shown, const uint16_t* cells);

CHAR_INFO CellInfo(uint16_t cell);

// The console cell (0-based, in the screen buffer) of the 80 x 25 screen's top-left cell.
struct ScreenPlace {
    int Left = 0, Top = 0;
};

struct Layout {
    ScreenPlace Place;  // the screen centred in the window
    bool Fits = true;   // false: the window is smaller than 80 x 25
};

// windowLeft and windowTop: the buffer cell at the window's top-left corner.
Layout LayoutFor(int windowLeft, int windowTop, int columns, int rows);

// The console's cursor for the BIOS cursor lines (start line, end line): hidden when
// bit 5 of the start line is set or the start line is below the end line, as on a
// VGA; otherwise as tall as the lines it covers of the 8 lines of a colour text cell.
CONSOLE_CURSOR_INFO CursorInfoFor(uint8_t startLine, uint8_t endLine);

}  // namespace platform::winconsole
