/*
 * Keeps text in a fixed array beside a one-byte length, with no terminator, so bytes past Length
 * are leftovers that View leaves out. Construction from text and assignment go through Assign, and
 * each method that changes the length keeps it within Max, which the others rely on.
 */
#pragma once
// Length-prefixed strings with a declared maximum, as the shell's records hold them:
// assigning or appending past the maximum cuts the value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t Max>
struct ShortString {
    // Length is one byte, so a maximum above 255 could not be counted.
    static_assert(Max >= 1 && Max <= 255);

    uint8_t Length = 0;
    char Chars[Max] = {};

    ShortString() = default;
    ShortString(std::string_view s) { Assign(s); }
    // The pointer must not be null and its text must end in a zero, since string_view measures it.
    ShortString(const char* s) { Assign(s); }
    ShortString(const std::string& s) { Assign(s); }

    ShortString& operator=(std::string_view s)
    {
        Assign(s);
        return *this;
    }
    ShortString& operator=(const char* s)
    {
        Assign(s);
        return *this;
    }
    ShortString& operator=(const std::string& s)
    {
        Assign(s);
        return *this;
    }

    void Assign(std::string_view s)
    {
        Length = static_cast<uint8_t>(std::min(s.size(), Max));
        std::copy_n(s.data(), Length, Chars);
    }

    void Append(std::string_view s)
    {
        // Length never exceeds Max, so the room left cannot wrap below zero. With Max 10 and
        // Length 8, appending five characters copies two.
        std::size_t n = std::min(s.size(), Max - Length);
        std::copy_n(s.data(), n, Chars + Length);
        Length = static_cast<uint8_t>(Length + n);
    }

    void Erase(std::size_t pos, std::size_t count)
    {
        // A start at or past the end erases nothing, which also keeps Length - pos from wrapping
        // below. Erase(1, 2) on "ABCDE" moves "DE" to index 1 and leaves "ADE".
        if (pos >= Length) return;
        count = std::min(count, Length - pos);
        std::copy(Chars + pos + count, Chars + Length, Chars + pos);
        Length = static_cast<uint8_t>(Length - count);
    }

    void Truncate(std::size_t n)
    {
        if (n < Length) Length = static_cast<uint8_t>(n);
    }

    // The view points into Chars: it must not outlive the string, and it keeps its old size when
    // the string changes later.
    std::string_view View() const { return {Chars, Length}; }
    operator std::string_view() const { return View(); }
    std::string Str() const { return std::string(View()); }

    std::size_t size() const { return Length; }
    bool empty() const { return Length == 0; }
    char operator[](std::size_t i) const { return Chars[i]; }
    // Writing a character here does not change Length.
    char& operator[](std::size_t i) { return Chars[i]; }
    std::size_t Find(std::string_view s) const { return View().find(s); }
};

template <std::size_t A, std::size_t B>
bool operator==(const ShortString<A>& a, const ShortString<B>& b)
{
    return a.View() == b.View();
}
template <std::size_t A>
bool operator==(const ShortString<A>& a, std::string_view b)
{
    return a.View() == b;
}

using String255 = ShortString<255>;
using String80 = ShortString<80>;
using String40 = ShortString<40>;
using String12 = ShortString<12>;
using String10 = ShortString<10>;

}  // namespace platform
