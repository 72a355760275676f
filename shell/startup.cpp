/*
 * Brings up the runtime, the devices and the screen, reads the switches, then either prints an
 * information text or runs the menu, and ends the program. StartUp sets the flags through
 * InitConfig and MainBody acts on them afterwards. The cursor is hidden for the whole run; its
 * saved shape is put back both when the screen is cleared and by an exit hook, which covers exits
 * that bypass LeaveScreen.
 */
#include "shell/startup.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "input/events.h"
#include "input/mouse.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/short_string.h"
#include "printing/printer.h"
#include "screen/colors.h"
#include "screen/display.h"
#include "screen/screen_write.h"
#include "shell/disk_description.h"
#include "shell/menu.h"
#include "viewer/viewer_window.h"

namespace shell {

bool ShowVersion, ShowHelp, NoMouse;
uint16_t SavedCursorShape;

namespace {

// The hook found at start-up, reinstated by ShellExitHook so that the chain of exit hooks
// continues.
platform::ExitHook PreviousExitHook;

// A start line below the character cell's last scan line: no cursor shows.
constexpr uint8_t HiddenCursorLine = 0xFF;

// The version line of /? is that of /VER without the revision.
std::string HelpVersionLine() { return std::string(DiskProgram) + " Shell version " + std::string(DiskVersion); }
std::string VersionLine() { return HelpVersionLine() + "  (Rev " + std::string(DiskRevision) + ")"; }

// Makes the switches match in either case; only a to z change, other characters stay as they are.
platform::String80 UpperCased(const platform::String80& word)
{
    platform::String80 upper = word;
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    return upper;
}

void ReadCommandLine()
{
    // Words that match no switch are passed over without a message, and repeated or combined
    // switches simply set their flags.
    for (int i = 1; i <= platform::ParamCount(); ++i) {
        platform::String80 word = UpperCased(platform::ParamStr(i));
        // The GNU words answer as the PC's switches, for those who try them first.
        if (word == "/VER" || word == "--VERSION")
            ShowVersion = true;
        else if (word == "/NOMOUSE")
            NoMouse = true;
        else if (word == "/?" || word == "--HELP")
            ShowHelp = true;
    }
}

void WriteLines(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines) {
        platform::WriteText(line);
        platform::WriteText("\n");
    }
}

void RestoreCursorShape()
{
    screen::SetCursorShape(static_cast<uint8_t>(SavedCursorShape >> 8), static_cast<uint8_t>(SavedCursorShape));
}

}  // namespace

void InitConfig()
{
    PreviousExitHook = platform::ExitProc;
    platform::ExitProc = ShellExitHook;
    // Read before the next line hides the cursor; the other way round, the hidden shape would be
    // the one restored at exit.
    SavedCursorShape = screen::GetCursorShape();
    screen::SetCursorShape(HiddenCursorLine, HiddenCursorLine);
    // Cleared first because ReadCommandLine only ever sets them.
    ShowVersion = false;
    ShowHelp = false;
    NoMouse = false;
    ReadCommandLine();
    // The colours are zero until this call, so the console colours can be set only after it.
    screen::InitColors();
    platform::TextColor(screen::LightGray);
    // The background variable holds its colour in the attribute's upper bits; the shift brings it
    // down to a plain colour number.
    platform::TextBackground(screen::BlackBg >> 4);
}

void ShellExitHook()
{
    RestoreCursorShape();
    platform::ExitProc = PreviousExitHook;
}

void StartUp(int argc, char** argv)
{
    // The runtime gets the arguments first, as InitConfig later reads them back through ParamCount
    // and ParamStr.
    platform::InitRuntime(argc, argv);
    platform::InitConsole();
    screen::InitScreen();
    input::InitMouse();
    input::InitInput();
    printing::OpenPrintChannel();
    printing::InitPrinting();
    InitConfig();
    viewer::InitViewer();
}

void LeaveScreen()
{
    screen::FillBox(1, 1, screen::ScreenHeight, screen::ScreenWidth, screen::LightGray + screen::BlackBg, ' ');
    RestoreCursorShape();
}

void MainBody()
{
    // Tested before the help flag, so /VER wins when both switches are given.
    if (ShowVersion) {
        WriteLines({"", VersionLine(), DiskNotice});
        platform::ExitProgram(0);
    }
    if (ShowHelp) {
        WriteLines({"", HelpVersionLine(), DiskCredit, DiskNotice, "Command switches:",
                    " /NOMOUSE disables mouse input", " /VER shows version number", " /? displays this information"});
        platform::ExitProgram(0);
    }
    // InitMouse has already run by the time the switches are read, so /NOMOUSE works by
    // withdrawing its result before the menu starts.
    if (NoMouse) input::MousePresent = false;
    RunMenu();
    LeaveScreen();
    platform::ExitProgram(0);
}

void ShellMain(int argc, char** argv)
{
    StartUp(argc, argv);
    MainBody();
}

}  // namespace shell
