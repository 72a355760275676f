#pragma once
// How a PC attribute shows on the terminal, and the shortest bytes from one rendition
// to another: the terminal's own colour and attribute strings, or 24-bit colour where
// the terminal has it.

#include <cstdint>
#include <string>

#include "platform/terminal/terminal_strings.h"

namespace platform::terminal {

enum class ColourMode { Monochrome, Ansi8, Ansi16, TrueColour };

// An attribute as the terminal shows it: attributes (AttributeBold ...) and PC colours,
// -1 where the mode shows none. Attr -1 stands for a rendition that is unknown.
struct Rendition {
    int Attr = -1;
    uint8_t Modes = 0;
    int Foreground = -1, Background = -1;
};

// The monochrome adapter: black on black shows nothing, black on light gray is
// reverse video, blue on black is underlined; the intensity bit is bold. With 8
// colours bright foregrounds are bold and bright backgrounds dimmed; with 16 and more
// bit 7 shows as a bright background (a VGA with blinking switched off).
Rendition RenditionOf(int attr, ColourMode colours);
bool MonochromeInvisible(uint8_t attr);
// Whether the two show alike: the same attributes and colours, whatever attribute
// each stands for.
bool SameRendition(const Rendition& a, const Rendition& b);

// The shortest bytes that turn one rendition into the other: nothing, what changes,
// or everything after a reset. From an unknown rendition: the reset and everything.
std::string SgrChange(const Rendition& from, const Rendition& to, ColourMode colours, const TerminalStrings& t);
// An attribute's rendition from an unknown one.
std::string SgrFor(uint8_t attr, ColourMode colours, const TerminalStrings& t);

}  // namespace platform::terminal
