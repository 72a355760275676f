#pragma once
// Text from the C library (the environment, the command line) for Windows' wide
// functions: it is in the system's ANSI code page, as CreateFileA would read it.

#include <string>
#include <string_view>

namespace platform {

std::wstring WideFromSystem(std::string_view text);

}  // namespace platform
