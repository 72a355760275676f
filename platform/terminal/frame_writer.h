#pragma once
// Brings a terminal from the frame it shows to the emulated PC's text screen in as few
// bytes as it can, from the terminal's own strings: rows that moved by one row go out
// as a scroll of their band (scrolling.h), every row that changed as its cheapest mix
// of written, repeated, erased and skipped cells (row_plan.h), with the shortest
// cursor motions (cursor_moves.h) and renditions (renditions.h). Pure code: the caller
// writes the bytes.

#include <array>
#include <cstdint>
#include <string>

#include "platform/bios.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/renditions.h"
#include "platform/terminal/terminal_strings.h"

namespace platform::terminal {

// Unless told otherwise: the ANSI terminal an unknown TERM is taken for.
struct FrameSettings {
    ColourMode Colours = ColourMode::Ansi8;
    bool Utf8 = true;
    int Left = 0, Top = 0;                           // terminal cell (0-based) of the screen's top-left cell
    int Columns = ScreenColumns, Rows = ScreenRows;  // the terminal's size
    bool BackColourErase = false;                    // cleared cells take the current background (terminfo bce)
    // The terminal honours side margins (smglr): a scroll can leave the columns beside
    // the band where they are.
    bool SideMargins = false;
    // The terminal's strings. Where it has rmam, the caller has sent it: writing the
    // last column leaves the cursor there.
    TerminalStrings Strings = AnsiTerminalStrings();
};

// What the terminal shows, as far as we have told it.
struct Frame {
    std::array<uint16_t, ScreenCells> Cells{};  // character low, attribute high, as in video memory
    bool Valid = false;                         // false: the next frame repaints everything
    int CursorRow = -1, CursorColumn = -1;      // terminal cell of the cursor (0-based), each -1 unknown
    int SgrAttr = -1;                           // the attribute whose rendition was last sent, -1 unknown
    int CursorShown = -1;                       // 0 hidden, 1 shown, -1 unknown
    int LineSet = -1;                           // the alternate character set: 0 off, 1 on, -1 unknown
    // The terminal's scroll margins, kept from frame to frame and when the frame is
    // forgotten; unknown: the whole screen, as a terminal starts and as it is left.
    Margins Scroll;
};

struct CursorState {
    int Row = 0, Column = 0;  // 0-based screen cell
    bool Visible = false;
    // Where the hidden cursor rests, for screen readers and braille displays, which
    // follow it: 0-based screen cell, -1 wherever the frame's writing leaves it.
    int FocusRow = -1, FocusColumn = -1;
};

// Where the locale cannot show Unicode and the terminal has an alternate character set
// (smacs, rmacs): the glyphs it has lines for are drawn in it. It is on only for those
// cells: each frame ends with it off.
bool DrawsLines(const FrameSettings& settings);
// The character that draws the cell in the alternate character set, 0 for a cell
// drawn without it.
char LineCharOf(uint8_t ch, uint8_t attr, const FrameSettings& settings);

// The bytes that show a cell's character in the attribute: its glyph (in the alternate
// character set where LineCharOf says so), or a blank where the monochrome adapter
// shows nothing. They stay valid as long as the settings do.
std::string_view GlyphOf(uint8_t ch, uint8_t attr, const FrameSettings& settings);

// The alternate character set after the bytes: the last of its strings in them
// decides (sgr0 and sgr turn it off on many terminals), or it stays as it was.
int LineSetAfter(std::string_view sent, int lineSet, const TerminalStrings& strings);
void SetLineSet(std::string& out, Frame& shown, const FrameSettings& settings, bool on);

// Whether an erase gives blank cells in our colours: where the terminal erases in the
// current background, and not for the monochrome renditions, since a reverse or
// underlined blank is not what an erase shows.
bool CanErase(const FrameSettings& settings);

// The terminal's cursor and margins as the frame knows them.
Place CursorOf(const Frame& shown);
void SetRendition(std::string& out, Frame& shown, const FrameSettings& settings, uint8_t attr);

// The bytes for the new screen (80 x 25 words as in video memory); updates the frame.
std::string RenderFrame(Frame& shown, const FrameSettings& settings, const uint16_t* cells, const CursorState& cursor);

}  // namespace platform::terminal
