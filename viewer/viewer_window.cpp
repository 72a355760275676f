#include "viewer/viewer_window.h"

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

constexpr uint8_t CloseMark = 0xFE;

// Zone codes; the zones on the scroll bar and the hot-key line stand for keys.
constexpr uint16_t UpArrowZone = 20001;
constexpr uint16_t DownArrowZone = 20002;
constexpr uint16_t TrackAboveZone = 103;
constexpr uint16_t TrackBelowZone = 104;
constexpr uint16_t ThumbZone = 10001;
constexpr uint16_t CloseBoxZone = 502;
constexpr uint16_t PgUpZone = 51;
constexpr uint16_t PgDnZone = 52;
constexpr uint16_t HelpZone = 53;
constexpr uint16_t UpZone = 54;
constexpr uint16_t DownZone = 55;
constexpr uint16_t PrintZone = 56;
constexpr uint16_t SpaceZone = 57;

// The hot-key line is centred, but its zones lie at the columns that an exit word
// of six letters ("Return") gives.
struct StatusZone {
    uint8_t LeftCol, RightCol;
    uint16_t Code;
};
constexpr StatusZone StatusZones[] = {
    {11, 12, HelpZone}, {20, 20, UpZone}, {21, 21, DownZone}, {31, 34, PgUpZone},
    {37, 40, PgDnZone}, {48, 49, PrintZone}, {58, 62, SpaceZone},
};

uint8_t TitleAttr() { return static_cast<uint8_t>(screen::White + screen::RedBg); }

void DrawWindow(const ViewerState& v)
{
    auto top = static_cast<uint8_t>(v.Top), left = static_cast<uint8_t>(v.Left);
    screen::FillBox(top, left, static_cast<uint8_t>(v.Height), static_cast<uint8_t>(v.Width - 3), PageAttr(), ' ');
    screen::FillBox(top, left, 1, static_cast<uint8_t>(v.Width), TitleAttr(), ' ');
    screen::WriteCentered(top, static_cast<uint8_t>(v.Left + 3), static_cast<uint8_t>(v.Left + v.Width - 1),
                          screen::KeepAttr, v.Title.View().substr(0, static_cast<std::size_t>(LineWidth(v))));
    const char closeBox[] = {'[', static_cast<char>(CloseMark), ']'};
    screen::WriteAt(top, left, TitleAttr(), std::string_view(closeBox, sizeof closeBox));
    screen::FillAttr(top, static_cast<uint8_t>(v.Left + 1), 1, 1, static_cast<uint8_t>(screen::LightGreen + screen::RedBg));
}

// The one-row scrolls of the page act on the console window and fill the new row in
// its text colour.
void UseTextWindow(const ViewerState& v)
{
    platform::SetWindow(static_cast<uint8_t>(v.Left), static_cast<uint8_t>(v.Top + 1),
                        static_cast<uint8_t>(v.Left + v.Width - 4), static_cast<uint8_t>(v.Top + v.Height - 1));
    platform::TextColor(screen::Black);
    platform::TextBackground(static_cast<uint8_t>(screen::LightGrayBg >> 4));
}

void DrawEndMarker(const ViewerState& v)
{
    screen::WriteCentered(static_cast<uint8_t>(v.Top + v.Height - 1), static_cast<uint8_t>(v.Left),
                          static_cast<uint8_t>(v.Left + v.Width - 3), static_cast<uint8_t>(screen::Yellow + screen::BlueBg),
                          " - END OF TEXT - ");
}

// Zones whose bottom lies above their top (the track above the thumb while the
// start is shown, for one) match no click.
void AddColumnZone(const ViewerState& v, int top, int bottom, uint16_t code)
{
    if (top > bottom) return;
    input::AddHotZone(static_cast<uint8_t>(top), static_cast<uint8_t>(bottom), ScrollColumn(v), ScrollColumn(v), code);
}

void AddZones(const ViewerState& v)
{
    input::ClearHotZones();
    AddColumnZone(v, v.Top + 1, v.Top + 1, UpArrowZone);
    AddColumnZone(v, v.Top + v.Height - 1, v.Top + v.Height - 1, DownArrowZone);
    AddColumnZone(v, v.Top + 2, v.ThumbRow - 1, TrackAboveZone);
    AddColumnZone(v, v.ThumbRow + 1, v.Top + v.Height - 2, TrackBelowZone);
    AddColumnZone(v, v.ThumbRow, v.ThumbRow, ThumbZone);
    input::AddHotZone(1, 1, 73, 74, HelpZone);
    input::AddHotZone(static_cast<uint8_t>(v.Top), static_cast<uint8_t>(v.Top), static_cast<uint8_t>(v.Left + 1),
                      static_cast<uint8_t>(v.Left + 1), CloseBoxZone);
    for (const StatusZone& zone : StatusZones) input::AddHotZone(25, 25, zone.LeftCol, zone.RightCol, zone.Code);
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
    for (int16_t i = 0; i < v.Height - 2; ++i) PreviousLine(v.File, v.CurPos, v.ViewLine, LineWidth(v));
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

void Print(ViewerState& v)
{
    PrintFile(v.FileName, v.Title);
    AllocTextBuffer();
    RedrawFromTop(v);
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
        if (!MoreBelow(v)) DrawEndMarker(v);
        AddZones(v);
        input::WaitEvent();
        windows::FlushKeyboard();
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
    platform::SetWindow(1, 1, 80, 25);
}

void DrawViewerStatus(const ViewerState& v)
{
    platform::String255 text = "~F1~ Help  ~\x18\x19~ Scroll  ~PgUp~, ~PgDn~ Page  ~F5~ Print  ~SPACE~ ";
    text.Append(v.ExitLabel);
    windows::DrawStatusLine(text);
}

}  // namespace viewer
