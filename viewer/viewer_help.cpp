#include "viewer/viewer_help.h"

#include <string>

#include "input/events.h"
#include "screen/colors.h"
#include "screen/screen_write.h"
#include "viewer/viewer_window.h"
#include "windows/panels.h"

namespace viewer {

void ViewerHelp(ViewerState& v)
{
    auto row = [&](int offset) { return static_cast<uint8_t>(v.Top + offset); };
    auto headingAttr = static_cast<uint8_t>(screen::Red + screen::LightGrayBg);
    auto lineAttr = static_cast<uint8_t>(screen::Black + screen::LightGrayBg);
    auto textLeft = static_cast<uint8_t>(v.Left + 9);
    auto textRight = static_cast<uint8_t>(v.Left + 53);
    std::string kind(v.ViewKind.View());

    // The hot-key line stays readable but looks switched off while the panel is up.
    screen::FillAttr(24, 1, 2, 80, static_cast<uint8_t>(screen::DarkGray + screen::BlackBg));
    windows::DrawPanel(static_cast<int16_t>(v.Top + 1), static_cast<int16_t>(v.Left + 7), 13, 45, 2);
    screen::WriteCentered(row(2), textLeft, textRight, headingAttr, "Available commands in " + kind + " viewer:");
    screen::WriteAt(row(4), textLeft, lineAttr, " Arrows move through file");
    screen::WriteAt(row(5), textLeft, lineAttr, " PgUp and PgDn  page through " + kind);
    screen::WriteAt(row(6), textLeft, lineAttr, " Enter pages down, or exits if last page");
    screen::WriteAt(row(7), textLeft, lineAttr, " F1 gives you this help screen");
    screen::WriteAt(row(8), textLeft, lineAttr, " F5 prints out the " + kind + " being viewed");
    screen::WriteAt(row(9), textLeft, lineAttr, " Space, F10 or ESC " + v.ExitPhrase.Str());
    screen::WriteCentered(row(12), textLeft, textRight, headingAttr, "Press ENTER to return to viewer.");
    input::WaitEvent();
    DrawViewerStatus(v);
    RedrawFromTop(v);
}

}  // namespace viewer
