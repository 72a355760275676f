#pragma once
// One row's cheapest bytes, found by a search over its cells from left to right: each
// cell that changed is written, repeated from the cell before it (rep), or erased with
// a run of blanks (ech, el); unchanged cells are written over where that is shorter
// than moving past them.

#include <cstdint>
#include <string>

#include "platform/terminal/frame_writer.h"

namespace platform::terminal {

// Brings the screen's row (0-based) to the target cells; known: the frame's cells of
// that row are what the terminal shows. Updates the frame's row, cursor and rendition.
void PaintRow(std::string& out, Frame& shown, const FrameSettings& settings, int row, const uint16_t* target,
              bool known);

// Where the cursor is after a character is written at the terminal's column: the next
// column, or at the last one, that one where autowrap is off (-1 where the wrap waits).
int ColumnAfterWrite(const FrameSettings& settings, int column);

}  // namespace platform::terminal
