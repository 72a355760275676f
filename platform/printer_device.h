#pragma once
// LPT1 as the operating system has it when VRSHELL_LPT1 names no spooler: a device (a
// port, a pipe, a printer shared on the network) or a file, by its path. Nothing is
// created: a missing path is a printer that is not connected. platform/posix and
// platform/win32 each serve it for printer_port.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The port that LPT1 is when VRSHELL_LPT1 is unset and no spooler has a default.
extern const char* const DefaultPrinterPort;

// At the start of a printout: a file deleted or replaced since the last printout is
// let go, so that the printout goes to the file of that name now.
void DeviceStartPrintout(const std::string& path);

// Opens the device if it is not open: false, with the cause noted for target, when
// there is none under the path.
bool DeviceOpen(const std::string& path, std::string_view target);

// Delivers the bytes at once, waiting in the slices of printer_wait.h while the
// device takes nothing: false, with the cause noted for target, when it failed, was
// stalled or the user stopped the printout. accepted counts the bytes the device
// took, also of a write that failed.
bool DeviceWriteAll(const void* bytes, std::size_t count, std::string_view target, std::size_t& accepted);

// At the end of a printout.
void DeviceEndPrintout();

void DeviceClose();

}  // namespace platform
