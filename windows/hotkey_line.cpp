#include "windows/hotkey_line.h"

#include <algorithm>
#include <array>

#include "platform/short_string.h"
#include "screen/colors.h"
#include "screen/screen_write.h"

namespace windows {

namespace {

constexpr int RowCols = screen::ScreenWidth;
constexpr std::size_t MaxMarkers = 2 * MaxHotKeys;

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

// The text as it is shown and its key names on the row.
struct LineLayout {
    platform::String255 Shown;
    int Start;
    HotKeySpans Keys;
};

// Each key name covers the characters from its opening marker up to the closing
// one, clipped to the row; an unpaired last marker's name reaches column 79.
LineLayout LayOut(std::string_view text)
{
    LineLayout line{text, 0, {}};
    MarkerTable markers = TakeMarkers(line.Shown);
    line.Shown.Truncate(RowCols);
    line.Start = (RowCols - static_cast<int>(line.Shown.size())) / 2 + 1;
    markers.Entry[markers.Count] = static_cast<uint8_t>(RowCols - line.Start);
    for (std::size_t i = 0; i < markers.Count; i += 2)
        line.Keys.Span[line.Keys.Count++] = {line.Start + markers.Entry[i],
                                             std::min(line.Start + markers.Entry[i + 1] - 1, RowCols)};
    return line;
}

}  // namespace

HotKeySpans HotKeySpansOf(std::string_view text) { return LayOut(text).Keys; }

void DrawHotKeyLine(uint8_t row, std::string_view text)
{
    LineLayout line = LayOut(text);
    screen::FillBox(row, 1, 1, RowCols, screen::HotLineAttr, ' ');
    screen::WriteAt(row, static_cast<uint8_t>(line.Start), screen::KeepAttr, line.Shown);
    for (std::size_t i = 0; i < line.Keys.Count; ++i) {
        const HotKeySpan& key = line.Keys.Span[i];
        if (key.FirstCol > key.LastCol) continue;
        screen::FillAttr(row, static_cast<uint8_t>(key.FirstCol), 1,
                         static_cast<uint8_t>(key.LastCol - key.FirstCol + 1), screen::HotKeyAttr);
    }
}

void DrawStatusLine(std::string_view text) { DrawHotKeyLine(StatusRow, text); }

}  // namespace windows
