#pragma once
// LPT1 on this machine: the print target that the setting VRSHELL_LPT1 names.

#include <cstddef>
#include <cstdint>

namespace platform {

// Remembers the target; nothing is opened or contacted before the first write.
void PrinterOpen();

// Delivers the bytes at once: 0, or a DOS device fault (150 + critical-error code).
// The first write of a printout finds the target anew, so a file deleted or rotated
// since the last printout is not written to.
uint16_t PrinterWrite(const void* bytes, std::size_t count);

// How many bytes of the last write reached the printer before it failed, so that a
// retry sends only the rest.
std::size_t PrinterAccepted();

// Ends the printout: a spooler job is completed, or cancelled when the user stopped
// the printout; for a device or a file nothing is done. 0, or a fault when the job
// could not be completed.
uint16_t PrinterEndJob(bool stopped);

}  // namespace platform
