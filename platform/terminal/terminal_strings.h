#pragma once
// The terminal's control strings in one table, filled once at start: from the
// terminal's terminfo entry (terminal_caps.cpp), or, where there is none, from the
// ANSI terminal that an unknown TERM is taken for. Each string is kept as it goes to
// the terminal, parameters aside and padding left out, so that what a sequence costs
// is its length. The few sequences terminfo has no name for are the named constants
// below.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::terminal {

// A string with up to two numeric parameters, as text around their decimal numbers:
// Text[0], a number, Text[1], a number, Text[2]. Number i shows parameter Param[i]
// plus Offset[i] (terminfo's %i adds one). Absent: the terminal has no such string.
struct ParamString {
    bool Present = false;
    int Numbers = 0;
    std::array<std::string, 3> Text;
    std::array<int, 2> Param{}, Offset{};
};

// One parameter: "before", the number n + offset, "after".
ParamString OneNumber(std::string before, std::string after, int offset = 0);
// Two parameters in order: first + offset, then second + offset.
ParamString TwoNumbers(std::string before, std::string between, std::string after, int offset = 0);

std::string Expand(const ParamString& s, int first = 0, int second = 0);
// The length of Expand's result, without making it.
int Cost(const ParamString& s, int first = 0, int second = 0);

// Plain strings are empty where the terminal has none; the terminfo name of each is
// beside it.
struct TerminalStrings {
    // Cursor motions.
    std::string CarriageReturn, LineDown, LineUp, CellRight, CellLeft, Home;  // cr cud1 cuu1 cuf1 cub1 home
    ParamString Down, Up, Right, Left, ToColumn, ToRow, Move;                 // cud cuu cuf cub hpa vpa cup
    // Erases.
    std::string EraseLine, ClearScreen, EraseBelow;  // el clear ed
    ParamString EraseCells;                          // ech
    // The character just written, repeated this many more times (rep, without its character).
    ParamString RepeatLast;
    // Scrolling: the margins, the scroll of the rows between them, the side margins.
    ParamString ScrollMargins, ScrollUp, ScrollDown;  // csr indn rin
    std::string Index, ReverseIndex;                  // ind ri
    ParamString SideMargins;                          // smglr
    std::string ClearSideMargins;                     // mgc
    // Modes set up and given back.
    std::string AltScreenOn, AltScreenOff;   // smcup rmcup
    std::string CursorHidden, CursorNormal;  // civis cnorm
    std::string KeypadOn, KeypadOff;         // smkx rmkx
    std::string AutoWrapOff, AutoWrapOn;     // rmam smam
    std::string Bell;                        // bel
    // The alternate character set, for lines where the locale cannot show Unicode: made
    // available, turned on and off (enacs smacs rmacs), and the terminal's character
    // for each VT100 line-drawing name (acsc), 0 where it has none.
    std::string LineSetEnable, LineSetOn, LineSetOff;
    std::array<char, 128> LineChars{};
    // Renditions: every attribute off (sgr0); each attribute on (bold, smul, rev); and
    // from anything, exactly the attributes of the index (bold 1, underline 2, reverse
    // 4), the shorter of sgr and sgr0 followed by the attributes' own strings.
    std::string AttributesOff, BoldOn, UnderlineOn, ReverseOn;
    std::array<std::string, 8> Attributes;
    // Colours by PC colour number (blue 1, red 4), the shorter of setaf and setf; as
    // many as the terminal has, up to 16, the rest empty.
    int Colours = 0;
    std::array<std::string, 16> Foreground, Background;
    // What writing the terminal's last column does to the cursor.
    bool AutoMargins = true;    // am: the line wraps (unless rmam turns it off)
    bool NewlineGlitch = true;  // xenl: the wrap waits for the next character
};

constexpr uint8_t AttributeBold = 1, AttributeUnderline = 2, AttributeReverse = 4;

// Exactly the attributes of the index from anything: sgr0 followed by each
// attribute's own string.
std::string OwnAttributes(const TerminalStrings& t, int modes);

// The whole screen blank, in the rendition that is set: clear, or else home and ed;
// empty where the terminal has neither.
std::string ScreenErase(const TerminalStrings& t);

// PC colours in ANSI's order (red 1, blue 4), brightness kept in bit 3.
int AnsiColour(int pc);

// The terminal's characters by line-drawing name from terminfo's acsc, pairs of a
// name and the character the terminal draws it for. Only printable characters other
// than the blank count, so that a line cell is never a control or an erased cell.
std::array<char, 128> LineCharsOf(std::string_view acsc);

// The strings of the ANSI terminal an unknown TERM is taken for: cursor addressing,
// erases, 8 colours, bold, underline and reverse, a second screen, the cursor's
// visibility and autowrap, in the forms of ECMA-48 and the VT100 that every
// terminal of the last decades understands.
TerminalStrings AnsiTerminalStrings();

// What terminfo has no name for.
// xterm's mouse reporting: presses and releases, motion while a button is held, and
// the SGR form of the reports, which has room for any cell.
constexpr const char* MouseClicksOn = "\x1b[?1000h";
constexpr const char* MouseClicksOff = "\x1b[?1000l";
constexpr const char* MouseDragOn = "\x1b[?1002h";
constexpr const char* MouseDragOff = "\x1b[?1002l";
constexpr const char* MouseSgrOn = "\x1b[?1006h";
constexpr const char* MouseSgrOff = "\x1b[?1006l";
// DECRQM for mode 69 (side margins): a terminal that knows the mode answers
// "CSI ? 69 ; Ps $ y" with Ps 1 to 4; one that does not, 0 or nothing.
constexpr const char* SideMarginsQuery = "\x1b[?69$p";
constexpr int SideMarginsMode = 69;
// The Linux console's bell: its pitch and length, and the defaults again.
constexpr const char* LinuxToneDefault = "\x1b[10]";
constexpr const char* LinuxToneLengthDefault = "\x1b[11]";
std::string LinuxTone(uint32_t hertz, int milliseconds);
// 24-bit colour (SGR 38;2 and 48;2), where COLORTERM says the terminal has it.
std::string TrueColour(bool foreground, int red, int green, int blue);

}  // namespace platform::terminal
