/*
 * Turns 1-based rows and columns into addresses in text memory and writes strings, fills and
 * frames there. Every write goes through AccessCell, which holds it back for a retrace when
 * ScreenState asks for that. Geometry comes from ScreenState as well, so the display must have
 * been detected first. The public functions are thin layers over a few local helpers that step
 * through memory two bytes per cell.
 */
#include "screen/screen_write.h"

#include <array>

#include "platform/bios.h"
#include "platform/memory.h"
#include "screen/display.h"

namespace screen {

// Made with to_array, so that a set of the wrong size does not compile instead of
// ending in zero bytes.
const FrameChars SingleFrame = std::to_array<uint8_t>({0xDA, 0xC4, 0xBF, 0xB3, 0x20, 0xB3, 0xC0, 0xC4, 0xD9});
const FrameChars DoubleFrame = std::to_array<uint8_t>({0xC9, 0xCD, 0xBB, 0xBA, 0x20, 0xBA, 0xC8, 0xCD, 0xBC});

namespace {

uint8_t* RowAddress(uint8_t row, unsigned byteOffset)
{
    // Two bytes per cell: with 80 columns and ScreenOffset 0, row 3 and byteOffset 10 give 2 * 80
    // * 2 + 10 = 330.
    unsigned offset = ScreenState.ScreenOffset + 2u * ScreenState.ScreenCols * (row - 1u) + byteOffset;
    return platform::MemoryAt(ScreenState.ScreenSegment, 0) + offset;
}

void WriteRun(uint8_t row, unsigned byteOffset, uint8_t attr, std::string_view s)
{
    if (s.empty()) return;
    uint8_t* cell = RowAddress(row, byteOffset);
    for (char c : s) {
        // Character and attribute share one access, so a CGA waits once per cell and not once per
        // byte.
        AccessCell([&] {
            cell[0] = static_cast<uint8_t>(c);
            if (attr != KeepAttr) cell[1] = attr;
        });
        cell += 2;
    }
}

// FillBox writes character and attribute (or the character alone with KeepAttr);
// FillAttr starts one byte further and writes the attribute byte alone.
void FillRect(uint8_t row, uint8_t col, uint8_t height, uint8_t width, uint8_t attr, uint8_t ch, bool attrOnly)
{
    // Sizes of 128 and more turn negative here, so a caller's subtraction that wrapped below zero
    // draws nothing instead of a huge box.
    auto h = static_cast<int8_t>(height), w = static_cast<int8_t>(width);
    if (w <= 0 || h <= 0) return;
    // With attrOnly the pointer stands on the attribute byte, which is why the loop then stores
    // attr in cell[0].
    uint8_t* cell = CellAddress(row, col) + (attrOnly ? 1 : 0);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            AccessCell([&] {
                if (attrOnly) {
                    cell[0] = attr;
                } else {
                    cell[0] = ch;
                    if (attr != KeepAttr) cell[1] = attr;
                }
            });
            cell += 2;
        }
        // From the end of this row's run to the same column one row down: with 80 columns and w
        // 10, the loop moved 20 bytes and this adds 140.
        cell += 2 * (ScreenState.ScreenCols - w);
    }
}

void PutFrameCell(uint8_t*& cell, uint8_t ch, uint8_t attr)
{
    AccessCell([&] {
        cell[0] = ch;
        cell[1] = attr;
    });
    cell += 2;
}

void FrameRow(uint8_t row, uint8_t col, int innerWidth, uint8_t first, uint8_t middle, uint8_t last, uint8_t edgeAttr,
              uint8_t middleAttr)
{
    uint8_t* cell = CellAddress(row, col);
    PutFrameCell(cell, first, edgeAttr);
    for (int i = 0; i < innerWidth; ++i) {
        // KeepAttr as the middle attribute leaves those cells wholly untouched, characters
        // included, so a frame can be drawn around existing text.
        if (middleAttr == KeepAttr)
            cell += 2;
        else
            PutFrameCell(cell, middle, middleAttr);
    }
    PutFrameCell(cell, last, edgeAttr);
}

}  // namespace

uint8_t* CellAddress(uint8_t row, uint8_t col) { return RowAddress(row, 2u * (col - 1u)); }

void WriteAt(uint8_t row, uint8_t col, uint8_t attr, std::string_view s) { WriteRun(row, 2u * (col - 1u), attr, s); }

void WriteCharsAt(uint8_t row, uint8_t col, std::string_view s) { WriteAt(row, col, KeepAttr, s); }

// Half the string's length left of the columns' middle, rounded down to a whole cell.
int CenteredColumn(uint8_t left, uint8_t right, std::size_t length)
{
    // For columns 1 to 80 and length 5: 75 becomes 74 with the low bit cleared, half is 37, and
    // the string starts in column 38. Clearing the bit also rounds negative values down, where the
    // division alone would round towards zero.
    return ((left + right - 1 - static_cast<int>(length)) & ~1) / 2 + 1;
}

void WriteCentered(uint8_t row, uint8_t left, uint8_t right, uint8_t attr, std::string_view s)
{
    WriteRun(row, static_cast<unsigned>(2 * (CenteredColumn(left, right, s.size()) - 1)), attr, s);
}

void FillBox(uint8_t row, uint8_t col, uint8_t height, uint8_t width, uint8_t attr, uint8_t ch)
{
    FillRect(row, col, height, width, attr, ch, false);
}

void FillAttr(uint8_t row, uint8_t col, uint8_t height, uint8_t width, uint8_t attr)
{
    // FillRect's attribute-only branch stores attr without comparing it, so KeepAttr has to be
    // caught here.
    if (attr == KeepAttr) return;
    FillRect(row, col, height, width, attr, 0, true);
}

void DrawFrame(uint8_t row, uint8_t col, uint8_t height, uint8_t width, uint8_t fillAttr, uint8_t frameAttr,
               const FrameChars& chars)
{
    // The inner size, without the two edges. It is cut to a signed byte so that a width or height
    // below 2 gives a negative count and the loops do not run.
    int w = static_cast<int8_t>(static_cast<uint8_t>(width - 2));
    int h = static_cast<int8_t>(static_cast<uint8_t>(height - 2));
    FrameRow(row, col, w, chars[0], chars[1], chars[2], frameAttr, frameAttr);
    for (int r = 1; r <= h; ++r)
        FrameRow(static_cast<uint8_t>(row + r), col, w, chars[3], chars[4], chars[5], frameAttr, fillAttr);
    // The bottom edge never rises above the row under the top one: at row 5, height 4 puts it on
    // row 8, and height 2 or less on row 6.
    FrameRow(static_cast<uint8_t>(row + (h > 0 ? h : 0) + 1), col, w, chars[6], chars[7], chars[8], frameAttr,
             frameAttr);
}

void WaitRetrace()
{
    // Interrupts go off before the polling, since a handler running between the retrace and the
    // access would use up the short time available. They are still off on return; AccessCell
    // enables them after the access.
    platform::DisableInterrupts();
    // The end of one retrace first, so that the access falls at the start of the next.
    while (platform::InPort(platform::CrtStatusPort) & platform::HorizontalRetrace) {
    }
    while (!(platform::InPort(platform::CrtStatusPort) & platform::HorizontalRetrace)) {
    }
}

}  // namespace screen
