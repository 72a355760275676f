#include "viewer/page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "input/mouse.h"
#include "platform/console.h"
#include "platform/focus.h"
#include "screen/colors.h"
#include "screen/screen_write.h"
#include "viewer/text_buffer.h"

namespace viewer {

namespace {

constexpr uint8_t UpArrow = 0x1E;
constexpr uint8_t DownArrow = 0x1F;
constexpr uint8_t Shade = 0xB2;

void WriteRow(const ViewerState& v, int16_t r)
{
    std::string text = " ";
    text += v.ViewLine.View().substr(0, static_cast<std::size_t>(LineWidth(v)));
    text += ' ';
    screen::WriteAt(static_cast<uint8_t>(v.Top + r), static_cast<uint8_t>(v.Left), LineAttr, text);
}

// The console window is the text area while the viewer runs, so its first row is
// text row 1; the new blank row takes the window's text colour.
void ScrollTextUp()
{
    platform::GotoXY(1, 1);
    platform::DeleteLine();
}

void ScrollTextDown()
{
    platform::GotoXY(1, 1);
    platform::InsertLine();
}

void StepDown(ViewerState& v, bool draw)
{
    if (draw) ScrollTextUp();
    int64_t p = v.CurPos;
    NextLine(v);
    if (draw) WriteRow(v, TextRows(v));
    v.TopPos += v.RowBytes[1];
    for (int16_t r = 2; r <= TextRows(v); ++r) v.RowBytes[r - 1] = v.RowBytes[r];
    v.RowBytes[TextRows(v)] = static_cast<int16_t>(v.CurPos - p);
    DrawScrollBar(v);
}

void StepUp(ViewerState& v, bool draw)
{
    if (v.TopPos <= 0) {
        input::Beep();
        return;
    }
    if (draw) ScrollTextDown();
    int64_t s = v.CurPos;
    v.CurPos = v.TopPos;
    PreviousLine(v.File, v.CurPos, v.ViewLine, LineWidth(v));
    v.TopPos = v.CurPos;
    NextLine(v);
    if (draw) WriteRow(v, 1);
    if (LineStartLost) {
        // The line found is only near the true one: the rows' lengths are no longer
        // known, so they stay until the caller redraws from the top.
        v.CurPos = s;
    } else {
        s -= v.RowBytes[TextRows(v)];
        for (int16_t r = TextRows(v); r >= 2; --r) v.RowBytes[r] = v.RowBytes[r - 1];
        v.RowBytes[1] = static_cast<int16_t>(v.CurPos - v.TopPos);
        v.CurPos = s;
    }
    DrawScrollBar(v);
}

// Each page step during a drag either jumps a thirtieth of the file, when a page is
// less than a sixtieth of it, or moves one line.
constexpr int64_t JumpParts = 30, SmallPageParts = 60;

bool PageIsSmall(const ViewerState& v) { return v.CurPos - v.TopPos < TextFileSize / SmallPageParts; }

// A jump lands a thirtieth of the file above the page's bottom, and the display line
// formatted from there can end beyond the page's top when a sixtieth of the file is
// shorter than a display line (files under about 4.7 KB): the line before that end
// is then the page's top or one below it, and the same jump would come again at every
// pass. Such a step goes up one line instead, so that every step moves the page up.
void JumpUp(ViewerState& v)
{
    const int64_t top = v.TopPos, bottom = v.CurPos;
    v.CurPos = std::max<int64_t>(bottom - TextFileSize / JumpParts, 0);
    NextLine(v);
    PreviousLine(v.File, v.CurPos, v.ViewLine, LineWidth(v));
    if (v.CurPos < top) {
        MeasurePage(v);
        return;
    }
    v.CurPos = bottom;
    ScrollUpQuiet(v);
}

void JumpDown(ViewerState& v)
{
    v.CurPos += TextFileSize / JumpParts;
    if (v.CurPos > TextFileSize) {
        v.CurPos = TextFileSize;
        PreviousLine(v.File, v.CurPos, v.ViewLine, LineWidth(v));
        NextLine(v);
    } else {
        NextLine(v);
        PreviousLine(v.File, v.CurPos, v.ViewLine, LineWidth(v));
        NextLine(v);
    }
    MeasurePage(v);
}

}  // namespace

uint8_t PageAttr() { return static_cast<uint8_t>(screen::Black + screen::LightGrayBg); }

void BlankTextRows(const ViewerState& v)
{
    screen::FillBox(static_cast<uint8_t>(FirstTextRow(v)), static_cast<uint8_t>(v.Left),
                    static_cast<uint8_t>(TextRows(v)), static_cast<uint8_t>(ScrollBarLeft(v) - v.Left + 1), PageAttr(),
                    ' ');
}

void NextLine(ViewerState& v)
{
    if (v.CurPos >= TextFileSize) {
        v.ViewLine = "";
        return;
    }
    FormatLine(v.File, v.CurPos, v.ViewLine, true, LineWidth(v));
}

bool MoreBelow(const ViewerState& v) { return v.CurPos < TextFileSize || v.RowBytes[TextRows(v)] != 0; }

void MeasurePage(ViewerState& v)
{
    v.TopPos = v.CurPos;
    for (int16_t r = 1; r <= TextRows(v); ++r) {
        int64_t p = v.CurPos;
        NextLine(v);
        v.RowBytes[r] = static_cast<int16_t>(v.CurPos - p);
    }
    DrawScrollBar(v);
}

void RedrawPage(ViewerState& v)
{
    v.TopPos = v.CurPos;
    BlankTextRows(v);
    for (int16_t r = 1; r <= TextRows(v); ++r) {
        int64_t p = v.CurPos;
        NextLine(v);
        v.RowBytes[r] = static_cast<int16_t>(v.CurPos - p);
        WriteRow(v, r);
    }
    DrawScrollBar(v);
    LineStartLost = false;
    // A reader reads the page from its top text row.
    platform::SetFocus(v.Left, FirstTextRow(v));
}

void RedrawFromTop(ViewerState& v)
{
    v.CurPos = v.TopPos;
    RedrawPage(v);
}

void ScrollDown(ViewerState& v) { StepDown(v, true); }
void ScrollDownQuiet(ViewerState& v) { StepDown(v, false); }
void ScrollUp(ViewerState& v) { StepUp(v, true); }
void ScrollUpQuiet(ViewerState& v) { StepUp(v, false); }

void PageUp(ViewerState& v)
{
    if (v.TopPos <= 0) {
        input::Beep();
        return;
    }
    for (int16_t i = 1; i <= TextRows(v); ++i) {
        if (v.TopPos <= 0) continue;
        if (LineStartLost)
            ScrollUpQuiet(v);
        else
            ScrollUp(v);
    }
}

void ComputeThumbRow(ViewerState& v)
{
    int16_t first = FirstTrackRow(v);
    int16_t last = LastTrackRow(v);
    bool more = MoreBelow(v);
    if (v.TopPos <= 0 && !more) {
        v.ThumbRow = 0;
    } else if (!more) {
        v.ThumbRow = last;
    } else if (v.TopPos <= 0) {
        v.ThumbRow = first;
    } else {
        double middle = (static_cast<double>(v.TopPos) + static_cast<double>(v.CurPos)) / 2;
        double offset = std::round(middle * (last - first) / static_cast<double>(TextFileSize));
        // The first and the last track row are kept for the start and the end of the text.
        v.ThumbRow = static_cast<int16_t>(std::clamp<double>(first + offset, first + 1, last - 1));
    }
}

void DrawScrollBar(ViewerState& v)
{
    uint8_t column = ScrollColumn(v);
    screen::DrawFrame(static_cast<uint8_t>(FirstTextRow(v)), ScrollBarLeft(v), static_cast<uint8_t>(TextRows(v)),
                      ScrollBarWidth, PageAttr(), PageAttr(), screen::SingleFrame);
    screen::WriteAt(static_cast<uint8_t>(FirstTextRow(v)), column, PageAttr(),
                    std::string(1, static_cast<char>(UpArrow)));
    screen::WriteAt(static_cast<uint8_t>(LastTextRow(v)), column, PageAttr(),
                    std::string(1, static_cast<char>(DownArrow)));
    ComputeThumbRow(v);
    if (v.ThumbRow > 0)
        screen::WriteAt(static_cast<uint8_t>(v.ThumbRow), column, PageAttr(), std::string(1, static_cast<char>(Shade)));
    else
        screen::FillBox(static_cast<uint8_t>(FirstTrackRow(v)), column,
                        static_cast<uint8_t>(LastTrackRow(v) - FirstTrackRow(v) + 1), 1, PageAttr(), Shade);
}

void DragThumb(ViewerState& v)
{
    do {
        while (v.TopPos > 0 && v.ThumbRow > input::MouseRow && input::MouseButtons != 0) {
            if (PageIsSmall(v))
                JumpUp(v);
            else
                ScrollUpQuiet(v);
            input::UpdateMousePos();
        }
        while (MoreBelow(v) && v.ThumbRow < input::MouseRow && input::MouseButtons != 0) {
            if (PageIsSmall(v))
                JumpDown(v);
            else
                ScrollDownQuiet(v);
            input::UpdateMousePos();
        }
        if (input::MouseButtons != 0) input::WaitMouseChange();
    } while (input::MouseButtons != 0);
    RedrawFromTop(v);
    input::LastKey = 0;
    input::LastZone = 0;
}

}  // namespace viewer
