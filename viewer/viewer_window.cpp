#include "viewer/viewer_window.h"

#include <algorithm>
#include <string_view>

#include "input/events.h"
#include "platform/console.h"
#include "screen/colors.h"
#include "screen/screen_write.h"
#include "viewer/line_format.h"
#include "viewer/print_file.h"
#include "viewer/text_buffer.h"
#include "viewer/viewer_help.h"
#include "windows/hotkey_line.h"
#include "windows/message_box.h"

namespace viewer {

namespace {

// The close box opens the title row; its mark, in the middle, is the zone.
constexpr std::string_view CloseBox = "[\xFE]";
constexpr int CloseMarkOffset = 1;

// F1 is also two fixed cells at the right of the screen's top row, whatever the
// caller drew there.
constexpr uint8_t HelpCellsRow = 1, HelpCellsLeft = 73, HelpCellsRight = 74;

// Zone codes; the zones on the scroll bar and the hot-key line stand for keys. The
// scroll arrows and the thumb are repeat zones: they report again and again while the
// button is held, so that holding an arrow scrolls on and the thumb can be dragged.
constexpr uint16_t KeyZoneBase = 50;     // key names on the hot-key line, and F1 on row 1
constexpr uint16_t TrackZoneBase = 100;  // the scroll bar's track beside the thumb
constexpr uint16_t TitleZoneBase = 500;  // the title bar
// The scroll arrows repeat, numbered apart from the thumb.
constexpr uint16_t ArrowZoneBase = input::RepeatZoneBase + 10000;

constexpr uint16_t PgUpZone = KeyZoneBase + 1;
constexpr uint16_t PgDnZone = KeyZoneBase + 2;
constexpr uint16_t HelpZone = KeyZoneBase + 3;
constexpr uint16_t UpZone = KeyZoneBase + 4;
constexpr uint16_t DownZone = KeyZoneBase + 5;
constexpr uint16_t PrintZone = KeyZoneBase + 6;
constexpr uint16_t SpaceZone = KeyZoneBase + 7;
constexpr uint16_t TrackAboveZone = TrackZoneBase + 3;
constexpr uint16_t TrackBelowZone = TrackZoneBase + 4;
constexpr uint16_t CloseBoxZone = TitleZoneBase + 2;
constexpr uint16_t ThumbZone = input::RepeatZoneBase + 1;
constexpr uint16_t UpArrowZone = ArrowZoneBase + 1;
constexpr uint16_t DownArrowZone = ArrowZoneBase + 2;

// The zones of the hot-key line lie on its key names, found in the status text in
// this order. The two arrows share one key name but are a zone each.
constexpr int WholeName = -1;
struct StatusZone {
    std::size_t Key;  // the key name's place in the status text, from 0
    int Column;       // the one column of the name that is the zone, from 0, or WholeName
    uint16_t Code;
};
constexpr StatusZone StatusZones[] = {
    {0, WholeName, HelpZone},  {1, 0, UpZone},           {1, 1, DownZone},
    {2, WholeName, PgUpZone},  {3, WholeName, PgDnZone}, {4, WholeName, PrintZone},
    {5, WholeName, SpaceZone},
};

// The exit word follows these key names.
constexpr std::string_view StatusKeys = "~F1~ Help  ~\x18\x19~ Scroll  ~PgUp~, ~PgDn~ Page  ~F5~ Print  ~SPACE~ ";

constexpr bool ZonesLieOnKeyNames()
{
    const auto names = static_cast<std::size_t>(std::count(StatusKeys.begin(), StatusKeys.end(), '~') / 2);
    for (const StatusZone& zone : StatusZones)
        if (zone.Key >= names) return false;
    return names <= windows::MaxHotKeys;
}
static_assert(ZonesLieOnKeyNames(), "every status zone needs its key name in the status text");

platform::String255 StatusText(const ViewerState& v)
{
    platform::String255 text = StatusKeys;
    text.Append(v.ExitLabel);
    return text;
}

uint8_t TitleAttr() { return static_cast<uint8_t>(screen::White + screen::RedBg); }

uint8_t CloseMarkColumn(const ViewerState& v) { return static_cast<uint8_t>(v.Left + CloseMarkOffset); }

void DrawWindow(const ViewerState& v)
{
    auto top = static_cast<uint8_t>(v.Top), left = static_cast<uint8_t>(v.Left);
    screen::FillBox(top, left, static_cast<uint8_t>(v.Height), static_cast<uint8_t>(ScrollBarLeft(v) - v.Left),
                    PageAttr(), ' ');
    screen::FillBox(top, left, 1, static_cast<uint8_t>(v.Width), TitleAttr(), ' ');
    screen::WriteCentered(top, static_cast<uint8_t>(v.Left + CloseBox.size()),
                          static_cast<uint8_t>(v.Left + v.Width - 1), screen::KeepAttr,
                          v.Title.View().substr(0, static_cast<std::size_t>(LineWidth(v))));
    screen::WriteAt(top, left, TitleAttr(), CloseBox);
    screen::FillAttr(top, CloseMarkColumn(v), 1, 1, static_cast<uint8_t>(screen::LightGreen + screen::RedBg));
}

// The one-row scrolls of the page act on the console window and fill the new row in
// its text colour.
void UseTextWindow(const ViewerState& v)
{
    platform::SetWindow(static_cast<uint8_t>(v.Left), static_cast<uint8_t>(FirstTextRow(v)),
                        static_cast<uint8_t>(ScrollBarLeft(v) - 1), static_cast<uint8_t>(LastTextRow(v)));
    platform::TextColor(screen::Black);
    platform::TextBackground(static_cast<uint8_t>(screen::LightGrayBg >> 4));
}

void DrawEndMarker(const ViewerState& v)
{
    screen::WriteCentered(static_cast<uint8_t>(LastTextRow(v)), static_cast<uint8_t>(v.Left), ScrollBarLeft(v),
                          static_cast<uint8_t>(screen::Yellow + screen::BlueBg), " - END OF TEXT - ");
}

// Zones whose bottom lies above their top (the track above the thumb while the
// start is shown, for one) match no click.
void AddColumnZone(const ViewerState& v, int top, int bottom, uint16_t code)
{
    if (top > bottom) return;
    input::AddHotZone(static_cast<uint8_t>(top), static_cast<uint8_t>(bottom), ScrollColumn(v), ScrollColumn(v), code);
}

// The key names lie at the start of the status text, so the exit word never cuts
// them off the row.
void AddStatusZones(const ViewerState& v)
{
    windows::HotKeySpans keys = windows::HotKeySpansOf(StatusText(v));
    for (const StatusZone& zone : StatusZones) {
        const windows::HotKeySpan& name = keys.Span[zone.Key];
        int first = zone.Column == WholeName ? name.FirstCol : name.FirstCol + zone.Column;
        int last = zone.Column == WholeName ? name.LastCol : first;
        input::AddHotZone(windows::StatusRow, windows::StatusRow, static_cast<uint8_t>(first),
                          static_cast<uint8_t>(last), zone.Code);
    }
}

void AddZones(const ViewerState& v)
{
    input::ClearHotZones();
    AddColumnZone(v, FirstTextRow(v), FirstTextRow(v), UpArrowZone);
    AddColumnZone(v, LastTextRow(v), LastTextRow(v), DownArrowZone);
    AddColumnZone(v, FirstTrackRow(v), v.ThumbRow - 1, TrackAboveZone);
    AddColumnZone(v, v.ThumbRow + 1, LastTrackRow(v), TrackBelowZone);
    AddColumnZone(v, v.ThumbRow, v.ThumbRow, ThumbZone);
    input::AddHotZone(HelpCellsRow, HelpCellsRow, HelpCellsLeft, HelpCellsRight, HelpZone);
    input::AddHotZone(static_cast<uint8_t>(v.Top), static_cast<uint8_t>(v.Top), CloseMarkColumn(v), CloseMarkColumn(v),
                      CloseBoxZone);
    AddStatusZones(v);
}

input::KeyCode KeyOfZone(uint16_t zone)
{
    switch (zone) {
    case PgUpZone:
    case TrackAboveZone: return input::KeyPgUp;
    case PgDnZone:
    case TrackBelowZone: return input::KeyPgDn;
    case HelpZone: return input::KeyF1;
    case UpZone:
    case UpArrowZone: return input::KeyUp;
    case DownZone:
    case DownArrowZone: return input::KeyDown;
    case PrintZone: return input::KeyF5;
    case SpaceZone: return input::KeySpace;
    case CloseBoxZone: return input::KeyEsc;
    default: return 0;
    }
}

void ActOnZone(ViewerState& v)
{
    if (input::LastZone == ThumbZone) {
        DragThumb(v);
        return;
    }
    input::LastKey = KeyOfZone(input::LastZone);
    if (input::LastKey == 0) input::Beep();
}

void ScrollDownTimes(ViewerState& v, int16_t count)
{
    for (int16_t i = 0; i < count; ++i) ScrollDown(v);
}

void ShowEnd(ViewerState& v)
{
    BlankTextRows(v);
    v.CurPos = TextFileSize;
    // The last row stays empty for the end marker.
    for (int16_t i = 0; i < TextRows(v) - 1; ++i) PreviousLine(v.File, v.CurPos, v.ViewLine, LineWidth(v));
    RedrawPage(v);
}

void LineDown(ViewerState& v)
{
    if (MoreBelow(v))
        ScrollDown(v);
    else
        input::Beep();
}

// A step back that lost the line start leaves the rows' lengths unknown.
void RepairAfterStepBack(ViewerState& v)
{
    if (LineStartLost) RedrawFromTop(v);
}

void PageDown(ViewerState& v)
{
    if (!MoreBelow(v)) {
        input::Beep();
        return;
    }
    // With at most one byte below the page, one line is enough to bring the end up.
    ScrollDownTimes(v, v.CurPos < TextFileSize - 1 ? TextRows(v) : 1);
}

void PageDownOrLeave(ViewerState& v)
{
    if (MoreBelow(v))
        ScrollDownTimes(v, TextRows(v));
    else
        v.ViewerDone = true;
}

// Printing opened the file by its name again, and that may be another file by now:
// the viewer goes on with the size of its own.
void Print(ViewerState& v)
{
    PrintFile(v.FileName, v.Title);
    AllocTextBuffer();
    TextFileSize = v.KnownSize;
    RedrawFromTop(v);
}

// The file was cut, rewritten or extended under the viewer, or a refill found it
// shorter: the bytes held are no longer its own, and the page may lie past its end.
// The viewer takes the new size and draws the page again from a position inside it.
void FollowFileSize(ViewerState& v)
{
    int64_t size = TextFileSize;
    platform::FileSize(v.File, size);
    if (size == v.KnownSize && TextFileSize == v.KnownSize) return;
    v.KnownSize = TextFileSize = size;
    DiscardWindow();
    if (v.TopPos < size)
        RedrawFromTop(v);
    else
        ShowEnd(v);
}

void ActOnKey(ViewerState& v)
{
    switch (input::LastKey) {
    case 0: break;
    case input::KeyHome:
        v.CurPos = 0;
        RedrawPage(v);
        break;
    case input::KeyEnd: ShowEnd(v); break;
    case input::KeyDown:
    case input::KeyRight:
    case input::KeyTab: LineDown(v); break;
    case input::KeyUp:
    case input::KeyLeft:
    case input::KeyShiftTab:
        ScrollUp(v);
        RepairAfterStepBack(v);
        break;
    case input::KeyPgDn: PageDown(v); break;
    case input::KeyPgUp:
        PageUp(v);
        RepairAfterStepBack(v);
        break;
    case input::KeyEnter: PageDownOrLeave(v); break;
    case input::KeyEsc:
    case input::KeyF10:
    case input::KeySpace: v.ViewerDone = true; break;
    case input::KeyF1: ViewerHelp(v); break;
    case input::KeyF5: Print(v); break;
    default: input::Beep(); break;
    }
}

void RunCommands(ViewerState& v)
{
    v.ViewerDone = false;
    while (!v.ViewerDone) {
        FollowFileSize(v);
        if (!MoreBelow(v)) DrawEndMarker(v);
        AddZones(v);
        input::WaitEvent();
        windows::FlushKeyboard();
        // The file may have changed while the viewer waited; the command acts on it as it is now.
        FollowFileSize(v);
        if (input::LastZone > 0) ActOnZone(v);
        ActOnKey(v);
    }
}

}  // namespace

void InitViewer()
{
    TextBuffer = nullptr;
    LineAttr = static_cast<uint8_t>(screen::Black + screen::LightGrayBg);
    LineStartLost = false;
}

void ViewFile(int16_t top, int16_t left, int16_t height, int16_t width, std::string_view fileName,
              std::string_view title, std::string_view exitLabel, std::string_view exitPhrase)
{
    ViewerState v;
    v.Top = top;
    v.Left = left;
    v.Height = height;
    v.Width = width;
    v.FileName = fileName;
    v.Title = title;
    v.ExitLabel = exitLabel;
    v.ExitPhrase = exitPhrase;
    v.ViewKind = "text";
    if (platform::OpenFile(v.FileName, v.File) != 0) {
        windows::MessageBox("Disk error; unable to read file.", "", windows::BoxNotice);
        return;
    }
    input::SaveHotZones(v.SavedZones);
    TextFileSize = 0;
    platform::FileSize(v.File, TextFileSize);
    v.KnownSize = TextFileSize;
    AllocTextBuffer();
    v.CurPos = 0;
    DrawWindow(v);
    UseTextWindow(v);
    RedrawPage(v);
    DrawViewerStatus(v);
    RunCommands(v);
    platform::CloseFile(v.File);
    FreeTextBuffer();
    input::RestoreHotZones(v.SavedZones);
    platform::SetWindow(1, 1, screen::ScreenWidth, screen::ScreenHeight);
}

void DrawViewerStatus(const ViewerState& v) { windows::DrawStatusLine(StatusText(v)); }

}  // namespace viewer
