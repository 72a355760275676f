#pragma once
// Print destinations of the system's spooler: on POSIX the CUPS default destination,
// a CUPS queue, or an IPP printer URI; on Windows the default printer or a printer by
// its name. One printout is one job. The build chooses the client behind this
// interface: CUPS (cups_printer.cpp) or none (no_spooler.cpp), where such a
// destination is a printer that is never ready, or the Windows print spooler
// (winspool_printer.cpp).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Whether the setting names a destination of the system's spooler; on POSIX also in
// a build without a spooler client, whose destinations then never print.
bool IsSpoolerTarget(std::string_view setting);

void SpoolerSelect(std::string_view setting);
// For an unset VRSHELL_LPT1: selects the spooler's default destination when it has one.
bool SpoolerSelectDefault();
// The name that the jobs of the coming printouts get: the print title.
void SpoolerJobName(std::string_view title);
// The first write of a printout starts the job; 0 or a DOS device fault.
uint16_t SpoolerWrite(const void* bytes, std::size_t count);
// Ends the printout's job: completed, or cancelled when the user stopped the printout.
// 0, or a fault when a job that should complete could not.
uint16_t SpoolerEndJob(bool stopped);

}  // namespace platform
