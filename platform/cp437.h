#pragma once
// Code page 437, the PC's character set: every byte of video memory is a glyph
// (00h-1Fh and 7Fh too), shown through one table as Unicode, or as an ASCII stand-in
// where a terminal's locale cannot show Unicode. The terminal, the Windows console and
// the browser's page show it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

char32_t Cp437ToUnicode(uint8_t c);
char AsciiStandIn(uint8_t c);

// The VT100 line-drawing character (terminfo acsc's name for it) that draws the glyph
// of c where a terminal's locale cannot show Unicode: the box lines and corners, double
// ones as single, the shades as the checker board, the solid block and the arrows.
// 0 where none does.
char LineDrawingName(uint8_t c);

// The bytes that show the glyph of c on the terminal: never a control character.
std::string_view GlyphBytes(uint8_t c, bool utf8);

// The code page 437 byte of a Unicode character typed at the keyboard, -1 when the
// code page has none. Control characters have none.
int Cp437FromUnicode(char32_t c);

// Console text (the /VER and /? lines) for standard output: line ends stay line
// ends, every other byte shows as its glyph.
std::string ConsoleText(std::string_view cp437Text, bool utf8);

std::string Utf8Encode(char32_t c);

// One character of UTF-8 text: its code and its length in bytes, or Length 0 where the
// bytes at that place are none (a stray continuation byte, an overlong form, which
// could hide an ESC, a surrogate, past U+10FFFF, a sequence cut short).
struct Utf8Char {
    char32_t Code = 0;
    std::size_t Length = 0;
};
Utf8Char Utf8DecodeAt(std::string_view s, std::size_t at);

}  // namespace platform
