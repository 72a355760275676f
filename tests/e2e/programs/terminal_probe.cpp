// A small program on the terminal host for the end-to-end tests: it draws a test
// pattern through the shell's screen functions and shows the key codes and mouse
// states it receives.
//
// Screen: row 1 a title, rows 2-17 the 256 characters (row 2 + high nibble, column
// 1 + low nibble) in attribute low nibble + (high nibble & 7) * 16, rows 19-21 the
// input seen, the cursor visible at row 25, column 10.
// Keys: Ctrl+Q ends with exit code 7; F2 beeps; everything else is shown.
// "/NOMOUSE" leaves the mouse driver uncalled.

#include <cstdio>
#include <cstring>
#include <string>

#include "input/events.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "screen/display.h"
#include "screen/screen_write.h"

namespace {

constexpr uint8_t TextAttr = 0x1F;

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void Show(uint8_t row, const std::string& text)
{
    std::string line = text;
    line.resize(80, ' ');
    screen::WriteAt(row, 1, TextAttr, line);
}

void DrawPattern()
{
    screen::FillBox(1, 1, 25, 80, TextAttr, ' ');
    screen::WriteAt(1, 1, 0x1E, "TERMINAL PROBE");
    for (int c = 0; c < 256; ++c) {
        uint8_t* cell = screen::CellAddress(static_cast<uint8_t>(2 + c / 16), static_cast<uint8_t>(1 + c % 16));
        cell[0] = static_cast<uint8_t>(c);
        cell[1] = static_cast<uint8_t>((c % 16) | (c / 16 % 8) << 4);
    }
}

void PlaceCursor()
{
    platform::Registers r{};
    r.AH = platform::VideoSetCursorShape;
    r.CH = 6;
    r.CL = 7;
    platform::Interrupt(platform::VideoInterrupt, r);
    r = platform::Registers{};
    r.AH = platform::VideoSetCursorPosition;
    r.DH = 24;
    r.DL = 9;
    platform::Interrupt(platform::VideoInterrupt, r);
}

bool KeyWaiting()
{
    platform::Registers r{};
    r.AH = platform::KeyboardKeyWaiting;
    platform::Interrupt(platform::KeyboardInterrupt, r);
    return !(r.Flags & platform::ZeroFlag);
}

uint16_t ReadKey(uint8_t& flags)
{
    platform::Registers r{};
    r.AH = platform::KeyboardReadKey;
    platform::Interrupt(platform::KeyboardInterrupt, r);
    uint16_t code = r.AX;
    r = platform::Registers{};
    r.AH = platform::KeyboardShiftFlags;
    platform::Interrupt(platform::KeyboardInterrupt, r);
    flags = r.AL;
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InitRuntime(argc, argv);
    platform::InitConsole();
    screen::InitScreen();
    bool mouse = platform::CurrentSetup().MouseDriver && !(argc > 1 && std::strcmp(argv[1], "/NOMOUSE") == 0);
    DrawPattern();
    PlaceCursor();
    std::string keys;
    int keyCount = 0, presses = 0, releases = 0;
    uint16_t lastButtons = 0;
    Show(19, "KEYS 0");
    Show(20, "MOUSE none");
    for (;;) {
        while (KeyWaiting()) {
            uint8_t flags = 0;
            uint16_t code = ReadKey(flags);
            if (code == 0x1011) platform::ExitProgram(7);
            if (code == 0x3C00) input::Beep();
            ++keyCount;
            keys = Hex(code, 4) + "/" + Hex(flags, 2) + " " + keys;
            Show(19, "KEYS " + std::to_string(keyCount));
            Show(21, keys.substr(0, 80));
        }
        if (mouse) {
            platform::Registers r{};
            r.AX = platform::MouseReadState;
            platform::Interrupt(platform::MouseInterrupt, r);
            if (r.BX != lastButtons) {
                if (r.BX & ~lastButtons) ++presses;
                if (lastButtons & ~r.BX) ++releases;
                lastButtons = r.BX;
            }
            Show(20, "MOUSE B=" + std::to_string(r.BX) + " X=" + std::to_string(r.CX) + " Y=" + std::to_string(r.DX) +
                         " P=" + std::to_string(presses) + " R=" + std::to_string(releases));
        }
        platform::Registers idle{};
        idle.AX = platform::MultiplexReleaseTimeSlice;
        platform::Interrupt(platform::MultiplexInterrupt, idle);
    }
}
