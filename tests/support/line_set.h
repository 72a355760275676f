#pragma once
// The terminal's alternate character set followed through bytes as a terminal follows
// it: its strings switch it on and off, and what is written while it is on that is
// none of the terminal's line characters is stray.

#include <string>
#include <string_view>

namespace testing_support {

struct LineSetState {
    bool On = false;
    std::string Stray;
};

inline void FollowLineSet(LineSetState& state, std::string_view bytes, std::string_view on, std::string_view off,
                          std::string_view lineChars)
{
    for (size_t i = 0; i < bytes.size();) {
        std::string_view rest = bytes.substr(i);
        if (rest.starts_with(on) || rest.starts_with(off)) {
            state.On = rest.starts_with(on);
            i += (state.On ? on : off).size();
            continue;
        }
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B && rest.size() > 1 && rest[1] == '[') {
            for (i += 2; i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E); ++i) {
            }
        } else if (c == 0x1B && rest.size() > 1 && rest[1] == ']') {
            while (i < bytes.size() && bytes[i] != '\a' && bytes.substr(i, 2) != "\x1b\\") ++i;
        } else if (c == 0x1B) {
            i += rest.size() > 1 && (rest[1] == '(' || rest[1] == ')') ? 2 : 1;
        } else if (c >= 0x20 && c < 0x7F && state.On && lineChars.find(static_cast<char>(c)) == std::string::npos) {
            state.Stray += static_cast<char>(c);
        }
        ++i;
    }
}

}  // namespace testing_support
