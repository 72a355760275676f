#pragma once
// Print destinations of the system's spooler: the CUPS default destination, a CUPS
// queue, or an IPP printer URI. One printout is one job. The build chooses the client
// behind this interface: CUPS (cups_printer.cpp), or none (no_spooler.cpp), where such
// a destination is a printer that is never ready.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

constexpr std::string_view CupsPrefix = "cups:";

inline bool IsPrinterUri(std::string_view setting)
{
    return setting.starts_with("ipp://") || setting.starts_with("ipps://");
}

// "cups:", "cups:NAME", "ipp://..." and "ipps://..." name spooler destinations.
inline bool IsSpoolerTarget(std::string_view setting)
{
    return setting.starts_with(CupsPrefix) || IsPrinterUri(setting);
}

void SpoolerSelect(std::string_view setting);  // "cups:" for the default destination
// For an unset VRSHELL_LPT1: selects the CUPS default destination when CUPS has one.
bool SpoolerSelectDefault();
// The name that the jobs of the coming printouts get: the print title.
void SpoolerJobName(std::string_view title);
// The first write of a printout starts the job; 0 or a DOS device fault.
uint16_t SpoolerWrite(const void* bytes, std::size_t count);
// Ends the printout's job: completed, or cancelled when the user stopped the printout.
// 0, or a fault when a job that should complete could not.
uint16_t SpoolerEndJob(bool stopped);

}  // namespace platform
