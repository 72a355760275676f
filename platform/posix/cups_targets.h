#pragma once
// The names of CUPS destinations in VRSHELL_LPT1: "cups:" (the default destination),
// "cups:NAME" (a queue), and the URI of an IPP printer.

#include <string_view>

namespace platform {

constexpr std::string_view CupsPrefix = "cups:";

inline bool IsPrinterUri(std::string_view setting)
{
    return setting.starts_with("ipp://") || setting.starts_with("ipps://");
}

}  // namespace platform
