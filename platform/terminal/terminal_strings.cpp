/*
 * Builds, measures and expands the control strings that drive a terminal. Expand and Cost walk a
 * ParamString in the same way, both taking each number from Value, so the cost equals the length
 * of the expanded string. AnsiTerminalStrings fills a table with fixed sequences, and sets the
 * attribute strings before OwnAttributes combines them. Nothing here writes to a terminal or keeps
 * state between calls.
 */
#include "platform/terminal/terminal_strings.h"

namespace platform::terminal {

namespace {

// The length of n in decimal, a minus sign included: -15 starts at 2 and one division makes it 3.
int Digits(int n)
{
    int digits = n < 0 ? 2 : 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++digits;
    return digits;
}

int Value(const ParamString& s, int number, int first, int second)
{
    // Param picks the argument, then Offset is added: with Move's offset of 1, arguments 4 and 9
    // expand to ESC[5;10H.
    return (s.Param[number] == 0 ? first : second) + s.Offset[number];
}

}  // namespace

ParamString OneNumber(std::string before, std::string after, int offset)
{
    ParamString s;
    s.Present = true;
    s.Numbers = 1;
    s.Text = {std::move(before), std::move(after), {}};
    s.Offset = {offset, 0};
    return s;
}

ParamString TwoNumbers(std::string before, std::string between, std::string after, int offset)
{
    ParamString s;
    s.Present = true;
    s.Numbers = 2;
    s.Text = {std::move(before), std::move(between), std::move(after)};
    s.Param = {0, 1};
    s.Offset = {offset, offset};
    return s;
}

std::string Expand(const ParamString& s, int first, int second)
{
    std::string out = s.Text[0];
    for (int i = 0; i < s.Numbers; ++i) {
        out += std::to_string(Value(s, i, first, second));
        out += s.Text[static_cast<size_t>(i) + 1];
    }
    return out;
}

int Cost(const ParamString& s, int first, int second)
{
    int cost = static_cast<int>(s.Text[0].size());
    for (int i = 0; i < s.Numbers; ++i)
        cost += Digits(Value(s, i, first, second)) + static_cast<int>(s.Text[static_cast<size_t>(i) + 1].size());
    return cost;
}

std::array<char, 128> LineCharsOf(std::string_view acsc)
{
    std::array<char, 128> chars{};
    auto drawable = [](char c) { return c > ' ' && c < 0x7F; };
    // An unpaired last character is dropped. The test on the name also keeps the index within 33
    // to 126, inside the array even where char is signed.
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (drawable(acsc[i]) && drawable(acsc[i + 1])) chars[static_cast<size_t>(acsc[i])] = acsc[i + 1];
    return chars;
}

std::string OwnAttributes(const TerminalStrings& t, int modes)
{
    // Starting from off clears attributes left on before; modes 5 then adds bold and reverse.
    std::string s = t.AttributesOff;
    if (modes & AttributeBold) s += t.BoldOn;
    if (modes & AttributeUnderline) s += t.UnderlineOn;
    if (modes & AttributeReverse) s += t.ReverseOn;
    return s;
}

std::string ScreenErase(const TerminalStrings& t)
{
    // The whole || chain is the condition, so an empty ClearScreen is returned when either half of
    // its replacement is missing.
    return !t.ClearScreen.empty() || t.EraseBelow.empty() || t.Home.empty() ? t.ClearScreen : t.Home + t.EraseBelow;
}

// Bits 0 and 2 change places while bits 1 and 3 stay: 1 becomes 4, 6 becomes 3, 9 becomes 12.
int AnsiColour(int pc) { return (pc & 0x0A) | (pc & 1) << 2 | (pc & 4) >> 2; }

TerminalStrings AnsiTerminalStrings()
{
    TerminalStrings t;
    // A string assigned, not a literal: GCC 12 at -O3 takes the literal's copy into the
    // fresh record for an overlap (-Wrestrict), which it cannot be.
    t.CarriageReturn = std::string("\r");
    t.LineDown = "\n";
    t.CellLeft = "\b";
    t.Home = "\x1b[H";
    t.Move = TwoNumbers("\x1b[", ";", "H", 1);
    t.EraseLine = "\x1b[K";
    t.EraseBelow = "\x1b[J";
    t.ClearScreen = "\x1b[H\x1b[2J";
    t.AltScreenOn = "\x1b[?1049h";
    t.AltScreenOff = "\x1b[?1049l";
    t.CursorHidden = "\x1b[?25l";
    t.CursorNormal = "\x1b[?25h";
    t.AutoWrapOff = "\x1b[?7l";
    t.AutoWrapOn = "\x1b[?7h";
    t.Bell = "\a";
    t.AttributesOff = "\x1b[m";
    t.BoldOn = "\x1b[1m";
    t.UnderlineOn = "\x1b[4m";
    t.ReverseOn = "\x1b[7m";
    for (int modes = 0; modes < 8; ++modes) t.Attributes[static_cast<size_t>(modes)] = OwnAttributes(t, modes);
    // ANSI numbers the colours red 1, blue 4: the PC's blue is ANSI's 4.
    t.Colours = 8;
    for (int pc = 0; pc < 8; ++pc) {
        t.Foreground[static_cast<size_t>(pc)] = "\x1b[3" + std::to_string(AnsiColour(pc)) + "m";
        t.Background[static_cast<size_t>(pc)] = "\x1b[4" + std::to_string(AnsiColour(pc)) + "m";
    }
    return t;
}

std::string LinuxTone(uint32_t hertz, int milliseconds)
{
    return "\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(milliseconds) + "]";
}

std::string TrueColour(bool foreground, int red, int green, int blue)
{
    return std::string(foreground ? "\x1b[38;2;" : "\x1b[48;2;") + std::to_string(red) + ";" + std::to_string(green) +
           ";" + std::to_string(blue) + "m";
}

}  // namespace platform::terminal
