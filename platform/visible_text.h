#pragma once
// Text from outside the shell (a print server's words, a file name, a setting, what a
// library says) as it may be written to a terminal: no byte of it can act as a control.
// Control characters (C0, DEL and the C1 controls U+0080 to U+009F) and bytes that are
// no UTF-8 are shown as \xHH, one for each byte; printable UTF-8 text stays as it is,
// backslashes too, so that a Windows path reads as it was given.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::string VisibleText(std::string_view text);

// The same without the heap, for the line of a failure that may be memory running out:
// text is written into out after length bytes, as much as fits in room whole, and the
// new length is returned.
std::size_t AppendVisible(std::string_view text, char* out, std::size_t length, std::size_t room);

}  // namespace platform
