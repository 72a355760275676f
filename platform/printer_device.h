#pragma once
// LPT1 as the operating system has it when VRSHELL_LPT1 names no spooler: a device (a
// port, a pipe, a printer shared on the network) or a file, by its path. Nothing is
// created: a missing path is a printer that is not connected. platform/posix and
// platform/windows each serve it for printer_port.cpp.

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

// Opens the device if it is not open and delivers the bytes at once, waiting in the
// slices of printer_wait.h while it takes nothing: 0, or ErrorWriteFault with the
// cause noted for target. accepted counts the bytes the device took, also of a write
// that failed. A device that failed is opened again at the next write.
uint16_t DeviceWrite(const std::string& path, std::string_view target, const void* bytes, std::size_t count,
                     std::size_t& accepted);

// At the end of a printout.
void DeviceEndPrintout();

void DeviceClose();

}  // namespace platform
