#pragma once
// What a host shows instead of the PC's screen while its terminal or console window is
// smaller than 80 x 25, and what the keyboard does meanwhile. Every host shows the same
// words laid out the same way and follows the same rule, so this knows no terminal.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

bool TooSmallForScreen(int columns, int rows);

// One row of the notice: 0-based cell of its first character in the window.
struct NoticeRow {
    int Row = 0, Column = 0;
    std::string Text;
};

// The notice for a window of that size: its lines, broken at blanks where the window
// is narrower than a line, each row centred, the block centred in the window. Rows
// that do not fit are left out.
std::vector<NoticeRow> SizeNotice(int columns, int rows);

// While the notice shows, nothing may act on the hidden screen: a host drops every
// click and passes every key (its BIOS code) here. Esc, the way out the notice names,
// ends the program with exit code 0 through the exit hooks; every other key is dropped.
void SizeNoticeKey(uint16_t keyCode);

}  // namespace platform
