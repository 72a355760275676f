#pragma once
// The viewer's page: the text rows under the title row, described by file positions
// only, and the scroll bar beside them. Moving one line formats one line and scrolls
// the other rows on the screen; the bytes of the rows already shown come from RowBytes.

#include <cstdint>

#include "input/events.h"
#include "platform/dos.h"
#include "platform/short_string.h"
#include "viewer/line_format.h"

namespace viewer {

constexpr int MaxTextRows = 25;

// One viewer call, created by ViewFile and gone when it returns.
struct ViewerState {
    int16_t Top = 0;     // screen row of the title row
    int16_t Left = 0;    // leftmost screen column
    int16_t Height = 0;  // rows, title row included: Height - 1 text rows
    int16_t Width = 0;   // columns, scroll bar included
    platform::FileHandle File = 0;
    DisplayLine ViewLine;
    int64_t CurPos = 0;                      // between operations: just after the last text row's line
    int64_t TopPos = 0;                      // start of the line on text row 1
    int16_t RowBytes[MaxTextRows + 1] = {};  // [r] for text row r = 1 .. Height - 1; 0 past the end
    int16_t ThumbRow = 0;                    // 0 while the whole track is shaded
    int64_t KnownSize = 0;                   // the file's size the page was drawn for

    platform::String255 FileName;
    platform::String255 Title;
    platform::String255 ExitLabel;
    platform::String255 ExitPhrase;
    platform::String10 ViewKind;
    input::HotZoneSlot SavedZones = nullptr;
    bool ViewerDone = false;
};

// Geometry and colour of the page. The text rows lie under the title row; the scroll
// bar is a frame over the window's last columns beside them, with the arrows on its
// top and bottom edges and the track between them in its middle column.
constexpr int16_t ScrollBarWidth = 3;
inline int16_t TextRows(const ViewerState& v) { return static_cast<int16_t>(v.Height - 1); }
inline int16_t FirstTextRow(const ViewerState& v) { return static_cast<int16_t>(v.Top + 1); }
inline int16_t LastTextRow(const ViewerState& v) { return static_cast<int16_t>(v.Top + TextRows(v)); }
inline int16_t FirstTrackRow(const ViewerState& v) { return static_cast<int16_t>(FirstTextRow(v) + 1); }
inline int16_t LastTrackRow(const ViewerState& v) { return static_cast<int16_t>(LastTextRow(v) - 1); }
inline int16_t LineWidth(const ViewerState& v) { return static_cast<int16_t>(v.Width - 4); }
inline uint8_t ScrollBarLeft(const ViewerState& v) { return static_cast<uint8_t>(v.Left + v.Width - ScrollBarWidth); }
inline uint8_t ScrollColumn(const ViewerState& v) { return static_cast<uint8_t>(ScrollBarLeft(v) + 1); }
uint8_t PageAttr();

// The text rows become blank, up to the scroll bar's left edge.
void BlankTextRows(const ViewerState& v);
void NextLine(ViewerState& v);
bool MoreBelow(const ViewerState& v);
void MeasurePage(ViewerState& v);
void RedrawPage(ViewerState& v);
void RedrawFromTop(ViewerState& v);
// The caller refuses the move when nothing is below; these do not.
void ScrollDown(ViewerState& v);
void ScrollDownQuiet(ViewerState& v);
// Beep and no change at the start of the text.
void ScrollUp(ViewerState& v);
void ScrollUpQuiet(ViewerState& v);
void PageUp(ViewerState& v);
void ComputeThumbRow(ViewerState& v);
void DrawScrollBar(ViewerState& v);
// Follows the mouse while the button stays down on the thumb, then redraws the page;
// LastKey and LastZone are 0 afterwards.
void DragThumb(ViewerState& v);

}  // namespace viewer
