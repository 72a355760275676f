/*
 * Works out which cells of a text page differ from the frame last shown, and how cells, screen
 * position and cursor translate to console terms. Only the caller's ConsoleFrame carries state
 * between calls.
 */
#include "platform/winconsole/console_frame.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/size_notice.h"

namespace platform::winconsole {

namespace {

constexpr int CellLines = 8;
constexpr uint8_t CursorOffBit = 0x20;

}  // namespace

std::vector<CellRun> ChangedRuns(ConsoleFrame& shown, const uint16_t* cells)
{
    std::vector<CellRun> runs;
    for (int row = 0; row < ScreenRows; ++row) {
        const int start = row * ScreenColumns;
        for (int column = 0; column < ScreenColumns; ++column) {
            if (shown.Valid && shown.Cells[start + column] == cells[start + column]) continue;
            int last = column;
            while (last + 1 < ScreenColumns &&
                   (!shown.Valid || shown.Cells[start + last + 1] != cells[start + last + 1]))
                ++last;
            runs.push_back({row, column, last});
            // Changes at columns 3, 4 and 6 give runs 3-4 and 6-6.
            column = last;
        }
    }
    // The page counts as shown before the caller writes the runs, so a run left unwritten stays
    // stale until its cells change or Valid is cleared.
    std::copy_n(cells, ScreenCells, shown.Cells.begin());
    shown.Valid = true;
    return runs;
}

CHAR_INFO CellInfo(uint16_t cell)
{
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(static_cast<uint8_t>(cell)));
    info.Attributes = static_cast<WORD>(cell >> 8);
    return info;
}

Layout LayoutFor(int windowLeft, int windowTop, int columns, int rows)
{
    Layout layout;
    layout.Fits = !TooSmallForScreen(columns, rows);
    // A 100 x 30 window puts the screen 10 columns and 2 rows in; a smaller one gets offset 0.
    layout.Place.Left = windowLeft + std::max(0, (columns - ScreenColumns) / 2);
    layout.Place.Top = windowTop + std::max(0, (rows - ScreenRows) / 2);
    return layout;
}

CONSOLE_CURSOR_INFO CursorInfoFor(uint8_t startLine, uint8_t endLine)
{
    CONSOLE_CURSOR_INFO info{};
    int start = startLine & 0x1F, end = endLine & 0x1F;
    info.bVisible = (startLine & CursorOffBit) == 0 && start <= end;
    int lines = std::clamp(end - start + 1, 1, CellLines);
    info.dwSize = static_cast<DWORD>(lines * 100 / CellLines);
    return info;
}

}  // namespace platform::winconsole
