#include "windows/message_box.h"

#include <algorithm>

#include "input/events.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/focus.h"
#include "screen/colors.h"
#include "screen/regions.h"
#include "screen/screen_write.h"

namespace windows {

namespace {

constexpr uint8_t BoxTop = 10;
constexpr uint8_t BoxMargin = 6;  // frame and blank columns around the longer line
// The lines are centred on the screen's middle column, from the second row under the
// frame's top edge (a blank row between); a second line makes the box a row taller.
constexpr uint8_t Line1Row = BoxTop + 2, Line2Row = Line1Row + 1, MiddleCol = 40;
constexpr uint8_t OneLineHeight = 7;
// The narrowest text; a box that asks for any key is wide enough for that prompt.
constexpr std::size_t PromptedWidth = 30, NarrowestWidth = 18;
// A longer line would make the box wider than the screen.
constexpr std::size_t MaxLineLength = screen::ScreenWidth - BoxMargin;

// The box under a kind 1 or 4 call, kept until the kind 0 call that ends it.
struct KeptBoxRecord {
    screen::RegionBuffer Region;
    uint8_t LeftCol;
    uint8_t CursorCol;
    uint8_t CursorRow;
    platform::FocusCell Focus;
};

KeptBoxRecord KeptBox;

bool IsKept(BoxKind kind) { return kind == BoxPleaseWait || kind == BoxAbortable; }

uint8_t BoxWidth(std::string_view line1, std::string_view line2, BoxKind kind)
{
    std::size_t width = std::max(line1.size(), line2.size());
    if (kind == BoxAlert || kind == BoxNotice) width = std::max(width, PromptedWidth);
    width = std::max(width, NarrowestWidth);
    return static_cast<uint8_t>(width + BoxMargin);
}

void DrawBox(uint8_t left, uint8_t height, uint8_t width, std::string_view line1, std::string_view line2)
{
    screen::DrawFrame(BoxTop, left, height, width, screen::AlertAttr, screen::AlertAttr, screen::DoubleFrame);
    screen::WriteCentered(Line1Row, MiddleCol, MiddleCol, screen::KeepAttr, line1);
    if (!line2.empty()) screen::WriteCentered(Line2Row, MiddleCol, MiddleCol, screen::KeepAttr, line2);
}

void RestoreFocus(const platform::FocusCell& focus) { platform::SetFocus(focus.Column + 1, focus.Row + 1); }

// A box that waits for a key is read from the start of its first line.
void FocusOnText(std::string_view line1)
{
    platform::SetFocus(screen::CenteredColumn(MiddleCol, MiddleCol, line1.size()), Line1Row);
}

// A kept box puts the cursor after its prompt, and the focus there on the screen: the
// console window may be smaller than the screen, the box never is.
void PlaceCursor(uint8_t col, uint8_t row)
{
    platform::GotoXY(col, row);
    platform::SetFocus(col, row);
}

// One key or click, then the screen, the cursor and the focus as they were before the box.
void AwaitAndRemove(uint8_t left, const screen::RegionBuffer& region, uint8_t cursorCol, uint8_t cursorRow,
                    const platform::FocusCell& focus)
{
    input::WaitEvent();
    input::LastZone = 0;
    screen::RestoreRegion(BoxTop, static_cast<int8_t>(left), region);
    platform::GotoXY(cursorCol, cursorRow);
    RestoreFocus(focus);
}

}  // namespace

void MessageBox(std::string_view line1, std::string_view line2, BoxKind kind)
{
    if (kind == BoxRestore) {
        screen::RestoreRegion(BoxTop, static_cast<int8_t>(KeptBox.LeftCol), KeptBox.Region);
        platform::GotoXY(KeptBox.CursorCol, KeptBox.CursorRow);
        RestoreFocus(KeptBox.Focus);
        return;
    }
    line1 = line1.substr(0, MaxLineLength);
    line2 = line2.substr(0, MaxLineLength);
    uint8_t width = BoxWidth(line1, line2, kind);
    auto height = static_cast<uint8_t>(line2.empty() ? OneLineHeight : OneLineHeight + 1);
    auto left = static_cast<uint8_t>((screen::ScreenWidth - width) / 2 + 1);
    uint8_t cursorCol = platform::WhereX(), cursorRow = platform::WhereY();
    const platform::FocusCell focus = platform::Focus();
    screen::RegionBuffer ownRegion;
    if (IsKept(kind)) {
        KeptBox.LeftCol = left;
        KeptBox.CursorCol = cursorCol;
        KeptBox.CursorRow = cursorRow;
        KeptBox.Focus = focus;
        screen::SaveRegion(BoxTop, left, height, width, KeptBox.Region);
    } else {
        screen::SaveRegion(BoxTop, left, height, width, ownRegion);
    }
    DrawBox(left, height, width, line1, line2);
    // Two rows above the frame's bottom edge.
    auto promptRow = static_cast<uint8_t>(BoxTop + height - 3);
    switch (kind) {
    case BoxPleaseWait:
        screen::WriteCharsAt(promptRow, 33, "Please Wait. . .");
        PlaceCursor(51, promptRow);
        break;
    case BoxAbortable:
        screen::WriteCharsAt(promptRow, 32, "Press ESC to abort.");
        PlaceCursor(51, promptRow);
        break;
    case BoxAlert:
    case BoxNotice:
        if (kind == BoxAlert) input::Beep();
        screen::WriteCharsAt(promptRow, 26, "Press any key to continue. . .");
        platform::GotoXY(56, promptRow);
        FocusOnText(line1);
        AwaitAndRemove(left, ownRegion, cursorCol, cursorRow, focus);
        break;
    case BoxQuestion:
        FocusOnText(line1);
        AwaitAndRemove(left, ownRegion, cursorCol, cursorRow, focus);
        break;
    case BoxRestore:  // returned above, before anything was drawn
        break;
    }
}

void FlushKeyboard() { platform::ClearKeyboardBuffer(); }

}  // namespace windows
