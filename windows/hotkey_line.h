#pragma once
// A full screen row with a short text centred on it and the key names in the text
// highlighted. Key names are marked by enclosing them in tildes: "~F1~ Help"; the
// tildes are not shown.

#include <cstdint>
#include <string_view>

namespace windows {

// Replaces the whole row: spaces and plain text in HotLineAttr, key names in HotKeyAttr.
void DrawHotKeyLine(uint8_t row, std::string_view text);

// The hot-key line on the bottom row, where the viewer shows its commands.
void DrawStatusLine(std::string_view text);

}  // namespace windows
