#pragma once
// Brings a terminal from the frame it shows to the emulated PC's text screen in as few
// bytes as it can: per row, the cheapest mix of writing cells (changed ones, and
// unchanged ones where that is shorter than moving over them), the shortest cursor
// motion the terminal offers, SGR only where the rendition changes, and erasing runs
// of blanks where the terminal erases in our colours. Rows that moved by one row, as
// when the viewer scrolls its text, go out as a scroll of their band where the
// terminal can scroll a region. Pure code: the caller writes the bytes.

#include <array>
#include <cstdint>
#include <string>

namespace platform::terminal {

constexpr int ScreenColumns = 80, ScreenRows = 25, ScreenCells = ScreenColumns * ScreenRows;

enum class ColourMode { Monochrome, Ansi8, Ansi16, TrueColour };

// A terminfo string with one number in it: Before, the decimal of n + Offset, After.
struct NumberedString {
    bool Present = false;
    std::string Before, After;
    int Offset = 0;
};

// The terminal's own strings that the writer uses where they are shorter than its
// absolute moves and spaces. Empty or absent: the terminal has no such string.
struct TerminalStrings {
    std::string CarriageReturn, LineDown, LineUp, CellRight, CellLeft;  // cr, cud1, cuu1, cuf1, cub1
    NumberedString Down, Up, Right, Left, ToColumn, ToRow;              // cud, cuu, cuf, cub, hpa, vpa
    std::string EraseLine;                                              // el
    NumberedString EraseCells;                                          // ech
    NumberedString ScrollUp, ScrollDown;                                // indn, rin
};

struct FrameSettings {
    ColourMode Colours = ColourMode::Ansi16;
    bool Utf8 = true;
    int Left = 0, Top = 0;                           // terminal cell (0-based) of the screen's top-left cell
    int Columns = ScreenColumns, Rows = ScreenRows;  // the terminal's size
    bool ScrollRegion = false;                       // rows between margins can be scrolled (terminfo csr)
    bool BackColourErase = false;                    // cleared cells take the current background (terminfo bce)
    TerminalStrings Strings;
};

// What the terminal shows, as far as we have told it.
struct Frame {
    std::array<uint16_t, ScreenCells> Cells{};  // character low, attribute high, as in video memory
    bool Valid = false;                         // false: the next frame repaints everything
    int CursorRow = -1, CursorColumn = -1;      // terminal cell of the cursor (0-based), each -1 unknown
    int SgrAttr = -1;                           // the attribute whose rendition was last sent, -1 unknown
    int CursorShown = -1;                       // 0 hidden, 1 shown, -1 unknown
};

struct CursorState {
    int Row = 0, Column = 0;  // 0-based screen cell
    bool Visible = false;
};

// The SGR sequence that shows a PC attribute. Bit 7 shows as a bright background
// (a VGA with blinking switched off) where the terminal has 16 colours or more.
std::string SgrFor(uint8_t attr, ColourMode colours);
// The bytes that show a cell's character in the attribute: its glyph, or a blank
// where the monochrome adapter shows nothing.
std::string CellGlyph(uint8_t ch, uint8_t attr, const FrameSettings& settings);

// The bytes for the new screen (80 x 25 words as in video memory); updates the frame.
std::string RenderFrame(Frame& shown, const FrameSettings& settings, const uint16_t* cells, const CursorState& cursor);

}  // namespace platform::terminal
