#pragma once
// Brings a terminal from the frame it shows to the emulated PC's text screen: only
// the cells that changed, a cursor move only where the cursor is not already, SGR
// only where the shown attribute changes. Rows that moved by one row, as when the
// viewer scrolls its text, go out as a scroll of their band where the terminal can
// scroll a region. Pure code: the caller writes the bytes.

#include <array>
#include <cstdint>
#include <string>

namespace platform::terminal {

constexpr int ScreenColumns = 80, ScreenRows = 25, ScreenCells = ScreenColumns * ScreenRows;

enum class ColourMode { Monochrome, Ansi8, Ansi16, TrueColour };

struct FrameSettings {
    ColourMode Colours = ColourMode::Ansi16;
    bool Utf8 = true;
    int Left = 0, Top = 0;  // terminal cell (0-based) of the screen's top-left cell
    int Columns = ScreenColumns, Rows = ScreenRows;  // the terminal's size
    bool ScrollRegion = false;     // rows between margins can be scrolled (terminfo csr)
    bool BackColourErase = false;  // cleared cells take the current background (terminfo bce)
};

// What the terminal shows, as far as we have told it.
struct Frame {
    std::array<uint16_t, ScreenCells> Cells{};  // character low, attribute high, as in video memory
    bool Valid = false;                         // false: the next frame repaints everything
    int CursorRow = -1, CursorColumn = -1;      // screen cell under the terminal's cursor, -1 unknown
    std::string Sgr;                            // the rendition last sent, empty when unknown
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
