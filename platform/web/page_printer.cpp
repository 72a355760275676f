// LPT1 in a page is the page itself: it takes every byte of a printout at once and
// hands the printout to the page as it ends. The page can have its printer off line,
// as a printer can be: the writes then fail, and the shell asks "Try again?".

#include <string>

#include "platform/printer_device.h"
#include "platform/printer_faults.h"
#include "platform/spooler.h"
#include "platform/web/page.h"

namespace platform {

const char* const DefaultPrinterPort = "the page";

// A page has no print spooler of its own; the browser prints what the page offers.
bool IsSpoolerTarget(std::string_view) { return false; }

void DeviceStartPrintout(const std::string&) {}

bool DeviceOpen(const std::string&, std::string_view) { return true; }

bool DeviceWriteAll(const void* bytes, std::size_t count, std::string_view target, std::size_t& accepted)
{
    if (!vrshell_page_print(bytes, static_cast<int>(count))) {
        NotePrinterFault(target, "the page has its printer off line");
        return false;
    }
    accepted += count;
    return true;
}

void DeviceEndPrintout() { vrshell_page_end_printout(); }

void DeviceClose() {}

}  // namespace platform
