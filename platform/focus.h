#pragma once
// Where the shell's user is looking: the highlighted menu entry, the page's top text
// row, a box's text. Hosts rest the hidden cursor there, since screen readers and
// braille displays follow the terminal's cursor and would otherwise read nothing of
// what the highlight does. It is not the BIOS cursor, which keeps its own place and
// wins wherever the shell shows it.

namespace platform {

// A screen cell, 0-based, for the hosts.
struct FocusCell {
    int Column = 0, Row = 0;
};

// The screen's top-left cell, until the shell says otherwise.
void InitFocus();

// 1-based screen column and row, as the shell places the console cursor; a cell off
// the screen is ignored.
void SetFocus(int column, int row);

FocusCell Focus();

}  // namespace platform
