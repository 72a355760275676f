#include "platform/visible_text.h"

#include <cstdint>

namespace platform {

namespace {

// "\xHH" for each byte is the longest form a byte can take.
constexpr std::size_t LongestForm = 4;

// How many bytes the sequence that a lead byte begins has; 0 for a byte that begins none.
std::size_t SequenceLength(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The length of the UTF-8 sequence that begins at text[at], 0 when none does: a lead
// byte followed by the continuation bytes it asks for, with no overlong form (which
// could hide an ESC), no surrogate and nothing past U+10FFFF.
std::size_t SequenceAt(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) -> uint8_t { return at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : 0; };
    uint8_t lead = byte(0);
    std::size_t length = SequenceLength(lead);
    uint8_t low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (length == 0 || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// U+0080 to U+009F: a terminal may act on them as it does on ESC and its sequences.
bool IsC1Control(std::string_view sequence)
{
    return sequence.size() == 2 && static_cast<uint8_t>(sequence[0]) == 0xC2 &&
           static_cast<uint8_t>(sequence[1]) <= 0x9F;
}

std::size_t AppendEscaped(std::string_view bytes, char* out, std::size_t length, std::size_t room)
{
    constexpr char Digits[] = "0123456789abcdef";
    if (room - length < LongestForm * bytes.size()) return length;
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        out[length++] = '\\';
        out[length++] = 'x';
        out[length++] = Digits[b >> 4];
        out[length++] = Digits[b & 0x0F];
    }
    return length;
}

std::size_t AppendAsItIs(std::string_view bytes, char* out, std::size_t length, std::size_t room)
{
    if (room - length < bytes.size()) return length;
    for (char c : bytes) out[length++] = c;
    return length;
}

}  // namespace

std::size_t AppendVisible(std::string_view text, char* out, std::size_t length, std::size_t room)
{
    for (std::size_t at = 0; at < text.size() && length < room;) {
        auto b = static_cast<uint8_t>(text[at]);
        std::size_t size = b < 0x80 ? 1 : SequenceAt(text, at);
        std::string_view piece = text.substr(at, size == 0 ? 1 : size);
        bool control = b < 0x20 || b == 0x7F || size == 0 || IsC1Control(piece);
        std::size_t grown = control ? AppendEscaped(piece, out, length, room) : AppendAsItIs(piece, out, length, room);
        if (grown == length) break;
        length = grown;
        at += piece.size();
    }
    return length;
}

std::string VisibleText(std::string_view text)
{
    std::string shown(LongestForm * text.size(), '\0');
    shown.resize(AppendVisible(text, shown.data(), 0, shown.size()));
    return shown;
}

}  // namespace platform
