#include "platform/visible_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace platform {

namespace {

// "\xHH" for each byte is the longest form a byte can take.
constexpr std::size_t LongestForm = 4;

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
        // Bytes that are no UTF-8 are shown one by one; so are the C1 controls U+0080 to
        // U+009F, on which a terminal may act as it does on ESC and its sequences.
        Utf8Char c = Utf8DecodeAt(text, at);
        std::string_view piece = text.substr(at, c.Length == 0 ? 1 : c.Length);
        bool control = c.Length == 0 || c.Code < 0x20 || (c.Code >= 0x7F && c.Code <= 0x9F);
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
