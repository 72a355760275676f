#pragma once
// Screens and frames as the frame writer's tests build them, and what they look for in
// the bytes it writes.

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/frame_writer.h"

namespace testing_support {

using Screen = std::array<uint16_t, platform::ScreenCells>;

inline uint16_t Word(uint8_t ch, uint8_t attr) { return static_cast<uint16_t>(attr << 8 | ch); }

// The terminal shows the screen, the rendition of white on blue set and the margins of
// its whole screen; its cursor and alternate character set as given, unknown unless
// they are.
inline platform::terminal::Frame ShowingOnly(const Screen& screen, const platform::terminal::FrameSettings& settings,
                                             platform::terminal::Place cursor = {}, int lineSet = -1)
{
    platform::terminal::Frame shown;
    shown.Valid = true;
    shown.Cells = screen;
    shown.SgrAttr = 0x1F;
    shown.CursorShown = 0;
    shown.CursorRow = cursor.Row;
    shown.CursorColumn = cursor.Column;
    shown.LineSet = lineSet;
    shown.Scroll = {0, settings.Rows - 1};
    return shown;
}

// How often the bytes set the scroll margins (csr): CSI, numbers, 'r'.
inline int MarginsSet(const std::string& out)
{
    int n = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = out.find_first_not_of("0123456789;", at + 2);
        n += end != std::string::npos && end > at + 2 && out[end] == 'r';
    }
    return n;
}

}  // namespace testing_support
