#pragma once
// Display lines made from the file: line breaks, tabs, wrapping at a space, the two
// colour markers, and the step back to the previous display line.

#include <cstdint>

#include "platform/dos.h"
#include "platform/short_string.h"

namespace viewer {

using DisplayLine = platform::String80;

extern uint8_t LineAttr;    // attribute of the line FormatLine produced last
extern bool LineStartLost;  // a backward scan gave up at its limit

void FormatLine(platform::FileHandle file, int64_t& pos, DisplayLine& line, bool advance, int16_t width);
void FindLineStart(platform::FileHandle file, int64_t& pos, int16_t w);
void PreviousLine(platform::FileHandle file, int64_t& pos, DisplayLine& line, int16_t width);

}  // namespace viewer
