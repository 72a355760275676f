#pragma once
// What the terminal can do, from its terminfo description, the environment
// (TERM, COLORTERM) and the locale.

#include <string>
#include <vector>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"

namespace platform::terminal {

struct TerminalCaps {
    int Colours = 0;            // 0: no colours, a monochrome display
    bool TrueColour = false;    // COLORTERM says 24-bit colour works
    bool Mouse = false;         // xterm mouse reporting (terminfo kmous)
    bool ScrollRegion = false;  // terminfo csr
    bool BackColourErase = false;  // terminfo bce
    bool LinuxConsole = false;  // TERM=linux: its own bell tone escapes
    bool Utf8 = false;          // the locale's character set
    bool BackspaceIsCtrlH = false;
    std::vector<KeyString> Keys;
    TerminalStrings Strings;    // cursor motions and erases for the frame writer
};

// Reads the description of the terminal on fd (TERM); an unknown terminal counts as
// an ANSI terminal with 8 colours and no mouse.
TerminalCaps ReadTerminalCaps(int fd);
ColourMode ColourModeOf(const TerminalCaps& caps);
bool LocaleIsUtf8();

}  // namespace platform::terminal
