/*
 * Turns a PC text attribute byte into the terminal strings that show it. RenditionOf first reduces
 * the byte to modes and colours under the given colour mode; SgrChange then compares two such
 * results and returns either the additions alone or the whole setting. SgrFor takes the same path
 * without a known starting point. Nothing is remembered between calls, so the caller has to keep
 * the rendition now showing and pass it back in.
 */
#include "platform/terminal/renditions.h"

#include <utility>

namespace platform::terminal {

namespace {

struct Rgb {
    int Red, Green, Blue;
};

// Indexed by PC colour number: bit 0 is blue, bit 1 green, bit 2 red, bit 3 bright. Entry 6 breaks
// the pattern with halved green, which makes it brown.
constexpr Rgb Palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

std::string ColourCode(int pc, bool foreground, ColourMode colours, const TerminalStrings& t)
{
    if (pc < 0) return {};
    if (colours == ColourMode::TrueColour) {
        const Rgb& c = Palette[pc];
        return TrueColour(foreground, c.Red, c.Green, c.Blue);
    }
    return (foreground ? t.Foreground : t.Background)[static_cast<size_t>(pc)];
}

// The strings that add the attributes to what shows; false where the terminal has no
// string of its own for one of them.
bool ModesOn(uint8_t modes, const TerminalStrings& t, std::string& out)
{
    const std::pair<uint8_t, const std::string*> strings[] = {
        {AttributeBold, &t.BoldOn}, {AttributeUnderline, &t.UnderlineOn}, {AttributeReverse, &t.ReverseOn}};
    for (const auto& [mode, string] : strings) {
        if ((modes & mode) == 0) continue;
        // Strings found earlier may already be in out, so the caller must discard it on false.
        if (string->empty()) return false;
        out += *string;
    }
    return true;
}

std::string Whole(const Rendition& to, ColourMode colours, const TerminalStrings& t)
{
    return t.Attributes[to.Modes] + ColourCode(to.Foreground, true, colours, t) +
           ColourCode(to.Background, false, colours, t);
}

}  // namespace

// Attr is not compared, since different bytes can look alike: under Ansi8, 1Eh and 9Eh both give
// bold, 6 on 1.
bool SameRendition(const Rendition& a, const Rendition& b)
{
    return a.Modes == b.Modes && a.Foreground == b.Foreground && a.Background == b.Background;
}

bool MonochromeInvisible(uint8_t attr) { return (attr & 0x77) == 0x00; }

Rendition RenditionOf(int attr, ColourMode colours)
{
    Rendition r;
    if (attr < 0) return r;
    r.Attr = attr;
    auto a = static_cast<uint8_t>(attr);
    int fg = a & 0x0F, bg = a >> 4 & 0x0F;
    switch (colours) {
    case ColourMode::Monochrome:
        // Must come before the bold test, or 08h would gain bold.
        if (MonochromeInvisible(a)) break;
        if (a & 0x08) r.Modes |= AttributeBold;
        // 70h gives reverse and 01h underline; 09h gives underline with bold.
        if ((fg & 7) == 0 && (bg & 7) == 7) r.Modes |= AttributeReverse;
        if ((fg & 7) == 1 && (bg & 7) == 0) r.Modes |= AttributeUnderline;
        break;
    case ColourMode::Ansi8:
        if (fg & 8) r.Modes |= AttributeBold;
        r.Foreground = fg & 7;
        r.Background = bg & 7;
        break;
    case ColourMode::Ansi16:
    case ColourMode::TrueColour:
        r.Foreground = fg;
        r.Background = bg;
        break;
    }
    return r;
}

std::string SgrChange(const Rendition& from, const Rendition& to, ColourMode colours, const TerminalStrings& t)
{
    // With a negative Attr, what shows is unknown, so there is nothing to add to.
    if (from.Attr < 0) return Whole(to, colours, t);
    if (SameRendition(from, to)) return {};
    std::string whole = Whole(to, colours, t);
    // Attributes can be added to what shows; taking one away takes a reset, which
    // takes the colours too.
    if ((from.Modes & ~to.Modes) != 0) return whole;
    std::string change;
    if (!ModesOn(static_cast<uint8_t>(to.Modes & ~from.Modes), t, change)) return whole;
    if (from.Foreground != to.Foreground) change += ColourCode(to.Foreground, true, colours, t);
    if (from.Background != to.Background) change += ColourCode(to.Background, false, colours, t);
    // On equal length the whole setting wins.
    return change.size() < whole.size() ? change : whole;
}

std::string SgrFor(uint8_t attr, ColourMode colours, const TerminalStrings& t)
{
    return SgrChange(Rendition{}, RenditionOf(attr, colours), colours, t);
}

}  // namespace platform::terminal
