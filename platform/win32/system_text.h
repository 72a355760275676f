#pragma once
// Text between the C library and Windows: settings from the environment, which are
// in the system's ANSI code page (as CreateFileA would read them), for Windows' wide
// functions, and what Windows says of an error, as a cause for the fault lines.

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

std::wstring WideFromSystem(std::string_view text);

std::string SystemErrorText(DWORD error);

}  // namespace platform
