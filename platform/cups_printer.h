#pragma once
// Print destinations of the system's spooler: the CUPS default destination, a CUPS
// queue, or an IPP printer URI. One printout is one job.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// "cups:", "cups:NAME", "ipp://..." and "ipps://..." name spooler destinations.
bool IsSpoolerTarget(std::string_view setting);
// True when CUPS has a default destination (asked only when VRSHELL_LPT1 is unset).
bool SpoolerHasDefault();

void SpoolerSelect(std::string_view setting);  // "cups:" for the default destination
// The name that the jobs of the coming printouts get: the print title.
void SpoolerJobName(std::string_view title);
// The first write of a printout starts the job; 0 or a DOS device fault.
uint16_t SpoolerWrite(const void* bytes, std::size_t count);
// Ends the printout's job: 0, or a fault when the job could not be completed.
uint16_t SpoolerEndJob();

}  // namespace platform
