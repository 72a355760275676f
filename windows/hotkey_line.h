#pragma once
// A full screen row with a short text centred on it and the key names in the text
// highlighted. Key names are marked by enclosing them in tildes: "~F1~ Help"; the
// tildes are not shown.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/screen_write.h"

namespace windows {

constexpr std::size_t MaxHotKeys = 10;

// Where one marked key name lands on the row. A name that lies beyond the row, or
// between two adjacent markers, has its last column before its first.
struct HotKeySpan {
    int FirstCol, LastCol;
};

// The key names of a hot-key line in the order of its text, as DrawHotKeyLine lays
// them out: what a caller needs to put click zones on them.
struct HotKeySpans {
    std::array<HotKeySpan, MaxHotKeys> Span;
    std::size_t Count;
};

// Replaces the whole row: spaces and plain text in HotLineAttr, key names in HotKeyAttr.
void DrawHotKeyLine(uint8_t row, std::string_view text);

HotKeySpans HotKeySpansOf(std::string_view text);

// The hot-key line on the bottom row, where the viewer shows its commands.
constexpr uint8_t StatusRow = screen::ScreenHeight;
void DrawStatusLine(std::string_view text);

}  // namespace windows
