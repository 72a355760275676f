#pragma once
// Rows that moved by one row, as the viewer's text does when it scrolls, go out as a
// scroll of their band between the terminal's margins: the band whose scroll leaves
// the most cells right, and the cheapest way the terminal has to scroll it. The
// margins stay set from one scroll to the next.

#include <cstdint>
#include <string>

#include "platform/terminal/frame_writer.h"

namespace platform::terminal {

// A blank (space) in the attribute, as in video memory.
uint16_t BlankWord(uint8_t attr);
// The attribute of the blanks that occur most among the cells first to last; black
// where there are none.
uint8_t MostFrequentBlank(const uint16_t* cells, int first, int last);

// A move of rows Top to Bottom by one row; Up: each row takes the one below it. Only
// the columns Left to Right move where the terminal has side margins; elsewhere the
// whole width does.
struct BandScroll {
    int Top = 0, Bottom = -1;
    int Left = 0, Right = ScreenColumns - 1;
    bool Up = false;
    int SavedCells = 0;  // cells the scroll leaves right that would be written otherwise
};

// A scroll that leaves fewer cells right is not tried: the scroll and its margins cost
// about as many bytes as this many cells.
constexpr int MinimumSavedCells = 40;

bool CanScroll(const FrameSettings& settings);

// The bands whose scroll leaves the most cells right: over the whole width and, where
// the terminal has side margins, between them; SavedCells 0 where none does.
struct BestBands {
    BandScroll WholeWidth, BetweenSideMargins;
};
BestBands BestScrolls(const Frame& shown, const FrameSettings& settings, const uint16_t* cells);
// Scrolls the band on the terminal and in the frame; answers the row scrolled in.
int ScrollBand(std::string& out, Frame& shown, const FrameSettings& settings, const uint16_t* cells,
               const BandScroll& band);

}  // namespace platform::terminal
