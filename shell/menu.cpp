#include "shell/menu.h"

#include <iterator>
#include <string>

#include "input/events.h"
#include "platform/dos.h"
#include "platform/focus.h"
#include "screen/colors.h"
#include "screen/screen_write.h"
#include "shell/disk_description.h"
#include "shell/startup.h"
#include "viewer/viewer_window.h"
#include "windows/panels.h"

namespace shell {

uint16_t MenuChoice;

namespace {

// Each entry's hot zone code is this plus its number.
constexpr uint16_t EntryZoneBase = 200;
constexpr uint16_t LastEntryZone = EntryZoneBase + 99;
constexpr uint8_t EscScan = 0x01, EnterScan = 0x1C;
constexpr int RunExitCode = 1;

// The screen: the game and its publisher on the blue backdrop, then a panel from
// PanelTop down to two rows below Exit, with the hint, the heading, the items right
// under it, and Run and Exit each after a blank row.
constexpr uint8_t ProgramRow = 2, PublisherRow = 3;
constexpr int16_t PanelTop = 5, PanelLeft = 7, PanelWidth = 68, PanelDepth = 2;
constexpr int PanelHeightBase = 11;  // plus ItemCount
constexpr uint8_t HintRow = 7, HeadingRow = 9;
constexpr int RunRowBase = 11, ExitRowBase = 13;  // plus ItemCount

// The viewer an item opens: its title bar on the page's top edge, its text on the
// page, the screen's whole width.
constexpr int16_t ViewerTop = 3, ViewerLeft = 1, ViewerHeight = 20;

uint16_t RunEntry(const MenuRecord& menu) { return static_cast<uint16_t>(menu.ItemCount + 1); }
uint16_t ExitEntry(const MenuRecord& menu) { return static_cast<uint16_t>(menu.ItemCount + 2); }
bool IsItem(const MenuRecord& menu, uint16_t entry) { return entry <= menu.ItemCount; }

uint8_t EntryRow(const MenuRecord& menu, uint16_t entry)
{
    if (IsItem(menu, entry)) return static_cast<uint8_t>(HeadingRow + entry);
    if (entry == RunEntry(menu)) return static_cast<uint8_t>(RunRowBase + menu.ItemCount);
    return static_cast<uint8_t>(ExitRowBase + menu.ItemCount);
}

uint8_t EntryAttr(const MenuRecord& menu, uint16_t entry, bool highlighted)
{
    using namespace screen;
    if (IsItem(menu, entry)) return highlighted ? LightCyan + BlackBg : Black + LightGrayBg;
    return highlighted ? Yellow + BlackBg : Red + LightGrayBg;
}

std::string EntryText(const MenuRecord& menu, uint16_t entry)
{
    if (IsItem(menu, entry)) return menu.ItemTitle[entry - 1].Str();
    if (entry == RunEntry(menu)) return std::string(RunPrefix) + menu.ProgramName.Str() + std::string(RunSuffix);
    return "<< Exit >>";
}

// Only the attributes change, so the entry's text stays.
void PaintBar(const MenuRecord& menu, uint16_t entry, bool highlighted)
{
    screen::FillAttr(EntryRow(menu, entry), BarLeft, 1, BarRight - BarLeft + 1, EntryAttr(menu, entry, highlighted));
}

// The focus rests on the highlighted entry's first character.
void Highlight(const MenuRecord& menu, uint16_t entry)
{
    PaintBar(menu, entry, true);
    platform::SetFocus(screen::CenteredColumn(1, screen::ScreenWidth, EntryText(menu, entry).size()),
                       EntryRow(menu, entry));
}

void WriteEntry(const MenuRecord& menu, uint16_t entry)
{
    const uint8_t row = EntryRow(menu, entry);
    screen::WriteCentered(row, 1, screen::ScreenWidth, EntryAttr(menu, entry, false), EntryText(menu, entry));
    input::AddHotZone(row, row, BarLeft, BarRight, static_cast<uint16_t>(EntryZoneBase + entry));
}

[[noreturn]] void EndShell(int code)
{
    LeaveScreen();
    platform::ExitProgram(code);
}

void ShowItem(const MenuRecord& menu, uint16_t item)
{
    windows::DrawDesktop();
    windows::DrawPage();
    viewer::ViewFile(ViewerTop, ViewerLeft, ViewerHeight, screen::ScreenWidth, menu.ItemFile[item - 1],
                     menu.ItemTitle[item - 1], "Return", "when done reading");
    DrawMenu(menu);
    // The viewer may have left Enter or Esc behind; the menu goes on.
    input::LastKey = 0;
}

// Exit needs nothing here: Enter's scan code ends the loop.
void ActivateChoice(const MenuRecord& menu)
{
    if (IsItem(menu, MenuChoice)) {
        if (menu.ItemFile[MenuChoice - 1] == "!") EndShell(MenuChoice + 1);
        ShowItem(menu, MenuChoice);
    } else if (MenuChoice == RunEntry(menu)) {
        EndShell(RunExitCode);
    }
}

void ActOnKey(const MenuRecord& menu)
{
    switch (input::LastKey) {
    case input::KeyDown:
    case input::KeyRight:
    case input::KeyTab: ++MenuChoice; break;
    case input::KeyUp:
    case input::KeyLeft:
    case input::KeyBackspace: --MenuChoice; break;
    case input::KeyHome:
    case input::KeyPgUp: MenuChoice = 1; break;
    case input::KeyEnd:
    case input::KeyPgDn: MenuChoice = ExitEntry(menu); break;
    case input::KeyEsc: break;
    case input::KeyEnter: ActivateChoice(menu); break;
    default: input::Beep();
    }
}

void WrapChoice(const MenuRecord& menu)
{
    if (MenuChoice == 0)
        MenuChoice = ExitEntry(menu);
    else if (MenuChoice > ExitEntry(menu))
        MenuChoice = 1;
}

// Judged by the scan code alone, so an unbound key such as Ctrl+Enter also ends the
// menu; Ctrl+Alt keys carry bit 15 and never do.
bool LeavesMenu(input::KeyCode key)
{
    const uint8_t scan = static_cast<uint8_t>(key >> 8);
    return scan == EscScan || scan == EnterScan;
}

}  // namespace

// The description's items were counted when its constants were made; a header
// edited by hand cannot overrun the record's slots either.
static_assert(std::size(DiskItems) >= 1 && std::size(DiskItems) <= ItemSlots, "a disk has one or two items");

void FillMenuRecord(MenuRecord& menu)
{
    menu.ItemCount = static_cast<int16_t>(std::size(DiskItems));
    menu.PublisherName = DiskPublisher;
    menu.ProgramName = DiskProgram;
    for (std::size_t slot = 0; slot < std::size(DiskItems); ++slot) {
        menu.ItemFile[slot] = DiskItems[slot].File;
        menu.ItemTitle[slot] = DiskItems[slot].Title;
    }
}

void DrawMenu(const MenuRecord& menu)
{
    using namespace screen;
    windows::DrawDesktop();
    input::ClearHotZones();
    screen::WriteCentered(ProgramRow, 1, ScreenWidth, LightCyan + BlueBg, menu.ProgramName);
    screen::WriteCentered(PublisherRow, 1, ScreenWidth, LightCyan + BlueBg, "from " + menu.PublisherName.Str());
    windows::DrawPanel(PanelTop, PanelLeft, static_cast<int16_t>(PanelHeightBase + menu.ItemCount), PanelWidth,
                       PanelDepth);
    screen::WriteCentered(HintRow, 1, ScreenWidth, Black + LightGrayBg,
                          "Use the arrows to select a choice, and press ENTER.");
    screen::WriteCentered(HeadingRow, 1, ScreenWidth, Red + LightGrayBg, "INSTRUCTIONS:");
    for (uint16_t entry = 1; entry <= ExitEntry(menu); ++entry) WriteEntry(menu, entry);
}

void RunMenuLoop(const MenuRecord& menu)
{
    DrawMenu(menu);
    MenuChoice = RunEntry(menu);
    for (;;) {
        Highlight(menu, MenuChoice);
        input::WaitEvent();
        PaintBar(menu, MenuChoice, false);
        if (input::LastZone == EntryZoneBase + MenuChoice) input::LastKey = input::KeyEnter;
        ActOnKey(menu);
        if (input::LastZone > EntryZoneBase && input::LastZone <= LastEntryZone)
            MenuChoice = static_cast<uint16_t>(input::LastZone - EntryZoneBase);
        WrapChoice(menu);
        if (LeavesMenu(input::LastKey)) return;
    }
}

void RunMenu()
{
    MenuRecord menu{};
    FillMenuRecord(menu);
    RunMenuLoop(menu);
}

}  // namespace shell
