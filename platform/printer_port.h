#pragma once
// LPT1 on this machine: the print target that the setting VRSHELL_LPT1 names.

#include <cstddef>
#include <cstdint>

namespace platform {

// Remembers the target; nothing is opened or contacted before the first write.
void PrinterOpen();

// Delivers the bytes at once: 0, or a DOS device fault (150 + critical-error code).
uint16_t PrinterWrite(const void* bytes, std::size_t count);

// Ends the printout: a spooler job is completed; for a device or a file nothing is
// done. 0, or a fault when the job could not be completed.
uint16_t PrinterEndJob();

}  // namespace platform
