#include "viewer/viewer_help.h"

#include <iterator>
#include <string>

#include "input/events.h"
#include "platform/focus.h"
#include "screen/colors.h"
#include "screen/screen_write.h"
#include "viewer/viewer_window.h"
#include "windows/hotkey_line.h"
#include "windows/panels.h"

namespace viewer {

namespace {

// Offsets from the viewer's top row and left column: the panel lies one row down and
// seven columns in, and its text starts two columns inside the panel's left edge.
constexpr int PanelRowOffset = 1, PanelColOffset = 7;
constexpr int16_t PanelHeight = 13, PanelWidth = 45, PanelDepth = 2;
constexpr int TextLeftOffset = 9, TextRightOffset = 53;
constexpr int HeadingRow = 2, FirstCommandRow = 4, ClosingRow = 12;

}  // namespace

void ViewerHelp(ViewerState& v)
{
    auto row = [&](int offset) { return static_cast<uint8_t>(v.Top + offset); };
    auto headingAttr = static_cast<uint8_t>(screen::Red + screen::LightGrayBg);
    auto lineAttr = static_cast<uint8_t>(screen::Black + screen::LightGrayBg);
    auto textLeft = static_cast<uint8_t>(v.Left + TextLeftOffset);
    auto textRight = static_cast<uint8_t>(v.Left + TextRightOffset);
    std::string kind(v.ViewKind.View());
    const std::string commands[] = {
        " Arrows move through file",
        " PgUp and PgDn  page through " + kind,
        " Enter pages down, or exits if last page",
        " F1 gives you this help screen",
        " F5 prints out the " + kind + " being viewed",
        " Space, F10 or ESC " + v.ExitPhrase.Str(),
    };

    // The hot-key line stays readable but looks switched off while the panel is up;
    // the row above it goes dark with it.
    screen::FillAttr(windows::StatusRow - 1, 1, 2, screen::ScreenWidth,
                     static_cast<uint8_t>(screen::DarkGray + screen::BlackBg));
    windows::DrawPanel(static_cast<int16_t>(v.Top + PanelRowOffset), static_cast<int16_t>(v.Left + PanelColOffset),
                       PanelHeight, PanelWidth, PanelDepth);
    const std::string heading = "Available commands in " + kind + " viewer:";
    screen::WriteCentered(row(HeadingRow), textLeft, textRight, headingAttr, heading);
    platform::SetFocus(screen::CenteredColumn(textLeft, textRight, heading.size()), row(HeadingRow));
    for (std::size_t i = 0; i < std::size(commands); ++i)
        screen::WriteAt(row(FirstCommandRow + static_cast<int>(i)), textLeft, lineAttr, commands[i]);
    screen::WriteCentered(row(ClosingRow), textLeft, textRight, headingAttr, "Press ENTER to return to viewer.");
    input::WaitEvent();
    DrawViewerStatus(v);
    RedrawFromTop(v);
}

}  // namespace viewer
