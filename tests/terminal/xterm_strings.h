#pragma once
// The motion and erase strings that terminfo gives for xterm-256color, as the frame
// writer receives them.

#include "platform/terminal/frame_writer.h"

namespace testing_support {

inline platform::terminal::TerminalStrings XtermStrings()
{
    using platform::terminal::NumberedString;
    platform::terminal::TerminalStrings t;
    t.CarriageReturn = "\r";
    t.LineDown = "\n";
    t.LineUp = "\x1b[A";
    t.CellRight = "\x1b[C";
    t.CellLeft = "\b";
    t.Down = NumberedString{true, "\x1b[", "B", 0};
    t.Up = NumberedString{true, "\x1b[", "A", 0};
    t.Right = NumberedString{true, "\x1b[", "C", 0};
    t.Left = NumberedString{true, "\x1b[", "D", 0};
    t.ToColumn = NumberedString{true, "\x1b[", "G", 1};
    t.ToRow = NumberedString{true, "\x1b[", "d", 1};
    t.EraseLine = "\x1b[K";
    t.EraseCells = NumberedString{true, "\x1b[", "X", 0};
    t.ScrollUp = NumberedString{true, "\x1b[", "S", 0};
    t.ScrollDown = NumberedString{true, "\x1b[", "T", 0};
    return t;
}

}  // namespace testing_support
