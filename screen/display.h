#pragma once
// Where the text screen lives and how it must be accessed, found once at start-up,
// and the hardware cursor shape.

#include <cstdint>

namespace screen {

struct ScreenInfo {
    uint16_t ScreenSegment;  // B000h in monochrome text mode, B800h otherwise
    uint16_t ScreenOffset;   // always 0
    uint8_t ScreenCols;
    uint8_t ScreenRows;
    bool SnowCheck;  // every access waits for a horizontal retrace (a CGA)
};

extern ScreenInfo ScreenState;

void InitScreen();
void DetectDisplay();
bool ProbeMcga();
bool ProbeEga();

void SetCursorShape(uint8_t start, uint8_t end);
uint16_t GetCursorShape();  // start line in the high byte, end line in the low byte

}  // namespace screen
