/*
 * Converts ANSI text to UTF-16 and turns a Windows error number into a short cause; the two
 * functions share no state.
 */
#include "platform/win32/system_text.h"

namespace platform {

std::wstring WideFromSystem(std::string_view text)
{
    if (text.empty()) return {};
    // This call only measures; the length passed in covers no terminator, so none ends up in the
    // string.
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Written as the causes of printer_faults.h are: lower case, no full stop.
std::string SystemErrorText(DWORD error)
{
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    std::string cause(text, length);
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == '.')) cause.pop_back();
    // FormatMessageA returns 0 when it finds no message or the text outgrows the buffer, so the
    // number itself is reported.
    if (cause.empty()) return "error " + std::to_string(error);
    if (cause[0] >= 'A' && cause[0] <= 'Z') cause[0] = static_cast<char>(cause[0] - 'A' + 'a');
    return cause;
}

}  // namespace platform
