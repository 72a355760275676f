// A build without a spooler client: a spooler destination is a printer that is never
// ready, and the reason is told after the shell ends.

#include "platform/spooler.h"

#include <string>

#include "platform/dos.h"
#include "platform/printer_faults.h"

namespace platform {

namespace {

std::string Setting;

}  // namespace

void SpoolerSelect(std::string_view setting) { Setting = setting; }

bool SpoolerSelectDefault() { return false; }

void SpoolerJobName(std::string_view) {}

uint16_t SpoolerWrite(const void*, std::size_t)
{
    NotePrinterFault(Setting, "this vrshell was built without CUPS");
    return ErrorWriteFault;
}

uint16_t SpoolerEndJob(bool) { return 0; }

}  // namespace platform
