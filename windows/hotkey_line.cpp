#include "windows/hotkey_line.h"

#include <algorithm>
#include <array>

#include "platform/short_string.h"
#include "screen/colors.h"
#include "screen/screen_write.h"

namespace windows {

namespace {

constexpr int RowCols = 80;
constexpr std::size_t MaxMarkers = 20;  // ten highlighted key names

// Where each marker stood in the text once the markers are removed, and one end
// entry after them.
struct MarkerTable {
    std::array<uint8_t, MaxMarkers + 1> Entry;
    std::size_t Count;
};

// Removes every marker from text; markers past the table's room are dropped unrecorded.
MarkerTable TakeMarkers(platform::String255& text)
{
    MarkerTable markers{};
    for (std::size_t pos = text.Find("~"); pos != std::string_view::npos; pos = text.Find("~")) {
        if (markers.Count < MaxMarkers) markers.Entry[markers.Count++] = static_cast<uint8_t>(pos);
        text.Erase(pos, 1);
    }
    return markers;
}

// The characters from entry first up to entry last, clipped to the row.
void HighlightSpan(uint8_t row, int start, int first, int last)
{
    int from = start + first, to = std::min(start + last - 1, RowCols);
    if (from > to) return;
    screen::FillAttr(row, static_cast<uint8_t>(from), 1, static_cast<uint8_t>(to - from + 1), screen::HotKeyAttr);
}

}  // namespace

void DrawHotKeyLine(uint8_t row, std::string_view text)
{
    platform::String255 shown = text;
    MarkerTable markers = TakeMarkers(shown);
    shown.Truncate(RowCols);
    int start = (RowCols - static_cast<int>(shown.size())) / 2 + 1;
    // An unpaired last marker highlights up to column 79.
    markers.Entry[markers.Count] = static_cast<uint8_t>(RowCols - start);
    screen::FillBox(row, 1, 1, RowCols, screen::HotLineAttr, ' ');
    screen::WriteAt(row, static_cast<uint8_t>(start), screen::KeepAttr, shown);
    for (std::size_t i = 0; i < markers.Count; i += 2)
        HighlightSpan(row, start, markers.Entry[i], markers.Entry[i + 1]);
}

void DrawStatusLine(std::string_view text) { DrawHotKeyLine(25, text); }

}  // namespace windows
