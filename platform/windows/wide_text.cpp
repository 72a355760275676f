/*
 * Converts ANSI code page text to UTF-16, measuring first and then filling.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace platform {

std::wstring WideFromSystem(std::string_view text)
{
    // MultiByteToWideChar fails on a zero length.
    if (text.empty()) return {};
    // With the size passed explicitly, the count adds no terminator.
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace platform
