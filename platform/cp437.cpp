#include "platform/cp437.h"

#include <array>

namespace platform {

namespace {

// 00h shows as a blank on the PC, FFh as a no-break space.
constexpr char16_t Glyphs[] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};
static_assert(std::size(Glyphs) == 256, "a glyph for every byte");

// Stand-ins for 00h-1Fh, then for 7Fh-FFh: the nearest ASCII letter or sign, and
// box lines as '|', '-', '=' and '+', so that frames still read as frames.
constexpr std::string_view LowStandIns = " ooV***.o.o+?dd*><|!PS_|^v><L-^v";
constexpr std::string_view HighStandIns =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(LowStandIns.size() == 0x20 && HighStandIns.size() == 0x100 - 0x7F, "a stand-in for every glyph");

// The line-drawing names of B0h-DFh, ' ' where none; the scroll bar's triangles take
// the arrows, since the VT100 set has no triangles.
constexpr std::string_view BoxLineNames =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl0    ";
static_assert(BoxLineNames.size() == 0xE0 - 0xB0, "a name or none for every box glyph");

// Both arrays are indexed by the byte. GlyphBytes returns views into these strings, so they must
// not change once built.
struct GlyphTable {
    std::array<std::string, 256> Utf8;
    std::array<std::string, 256> Ascii;
};

GlyphTable BuildGlyphTable()
{
    GlyphTable table;
    for (int c = 0; c < 256; ++c) {
        table.Utf8[c] = Utf8Encode(Glyphs[c]);
        table.Ascii[c] = std::string(1, AsciiStandIn(static_cast<uint8_t>(c)));
    }
    return table;
}

const GlyphTable& Table()
{
    // Built on the first call and constant afterwards, which keeps the views handed out valid
    // until the program ends.
    static const GlyphTable table = BuildGlyphTable();
    return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) { return Glyphs[c]; }

// Printable ASCII stands for itself; the two ranges around it use their own tables. C4h, a
// horizontal line, reads index 45h of the high table and gives '-'.
char AsciiStandIn(uint8_t c)
{
    if (c < 0x20) return LowStandIns[c];
    if (c < 0x7F) return static_cast<char>(c);
    return HighStandIns[c - 0x7F];
}

char LineDrawingName(uint8_t c)
{
    // These bytes lie outside the box range, so they have to be answered before the range test
    // below returns 0.
    switch (c) {
    case 0x10:
    case 0x1A: return '+';
    case 0x11:
    case 0x1B: return ',';
    case 0x18:
    case 0x1E: return '-';
    case 0x19:
    case 0x1F: return '.';
    default: break;
    }
    // The range tests come first because they guard the index. C4h gives index 14h, which holds
    // 'q', the horizontal line.
    if (c < 0xB0 || c >= 0xE0 || BoxLineNames[c - 0xB0] == ' ') return 0;
    return BoxLineNames[c - 0xB0];
}

std::string_view GlyphBytes(uint8_t c, bool utf8) { return utf8 ? Table().Utf8[c] : Table().Ascii[c]; }

// The glyphs of 00h-1Fh and 7Fh are left out of the search, since those bytes would act as control
// codes when typed: U+263A gives -1, while U+00E9 is found at 82h.
int Cp437FromUnicode(char32_t c)
{
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    if (c < 0x80) return -1;
    for (int b = 0x80; b < 256; ++b)
        if (Glyphs[b] == c) return b;
    return -1;
}

std::string ConsoleText(std::string_view cp437Text, bool utf8)
{
    std::string out;
    for (char ch : cp437Text) {
        auto c = static_cast<uint8_t>(ch);
        // Only these two pass through; a tab, for example, comes out as the glyph of 09h.
        if (c == '\n' || c == '\r')
            out += ch;
        else
            out += GlyphBytes(c, utf8);
    }
    return out;
}

// The caller must pass a place inside the text, as the lead byte is read before the remaining
// length is looked at. On Length 0 the caller has to choose how far to move on.
Utf8Char Utf8DecodeAt(std::string_view s, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return {lead, 1};
    // Stays 0 for bytes that cannot lead a sequence: 80h-C1h and F5h-FFh.
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // where the second byte may lie
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A narrower second byte shuts out overlong forms after E0h and F0h, surrogates after EDh
        // and codes past U+10FFFF after F4h.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || s.size() - at < length) return {0, 0};
    // The shift leaves the lead byte's payload bits: 1Fh, 0Fh or 07h for lengths 2, 3 and 4. E2h
    // 94h 80h starts with 2, becomes 94h and ends as 2500h.
    char32_t code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[at + i]);
        if (next < (i == 1 ? low : 0x80u) || next > (i == 1 ? high : 0xBFu)) return {0, 0};
        code = code << 6 | (next & 0x3Fu);
    }
    return {code, length};
}

// Expects a valid code point and does not test for one. Each byte after the lead carries six bits:
// U+00E9 splits into 3 and 29h, giving C3h A9h.
std::string Utf8Encode(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace platform
