#pragma once
// What the terminal can do, from its terminfo description, the environment
// (TERM, COLORTERM, NO_COLOR, ESCDELAY, TMUX, STY) and the locale.

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renditions.h"
#include "platform/terminal/terminal_strings.h"

namespace platform::terminal {

// A terminal sends a key's sequence in one write; a person needs far longer than
// this for two keys. ESCDELAY (milliseconds) sets it for slow links.
constexpr int DefaultEscapeDelayMs = 25, LongestEscapeDelayMs = 10000;

struct TerminalCaps {
    std::string Term;              // TERM as it was set, empty when unset
    bool FullScreen = true;        // the cursor can be put anywhere (terminfo cup, no hc)
    int Colours = 0;               // 0: no colours, a monochrome display
    bool TrueColour = false;       // COLORTERM says 24-bit colour works
    bool Mouse = false;            // xterm mouse reporting (terminfo kmous)
    bool BackColourErase = false;  // terminfo bce
    bool LinuxConsole = false;     // TERM=linux: its own bell tone escapes
    bool Utf8 = false;             // the locale's character set
    bool BackspaceIsCtrlH = false;
    // Side margins (smglr, mgc) with the region's own scroll (indn, rin), outside tmux
    // and GNU screen, which read the sequence as another: worth asking the terminal
    // whether it knows them.
    bool SideMarginsToAsk = false;
    int EscapeDelayMs = DefaultEscapeDelayMs;  // how long a lone Esc may be the start of a key
    std::vector<KeyString> Keys;
    TerminalStrings Strings;
};

// Reads the description of the terminal on fd (TERM); an unset or unknown TERM counts
// as an ANSI terminal with 8 colours, an alternate screen and no mouse. NO_COLOR set
// and not empty makes any terminal one without colours.
TerminalCaps ReadTerminalCaps(int fd);
// ESCDELAY's value: a number of milliseconds, at most LongestEscapeDelayMs; anything
// else (unset, empty, not a number) gives the default.
int EscapeDelayOf(const char* value);
ColourMode ColourModeOf(const TerminalCaps& caps);
bool LocaleIsUtf8();

}  // namespace platform::terminal
