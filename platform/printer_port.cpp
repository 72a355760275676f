#include "platform/printer_port.h"

#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/printer_device.h"
#include "platform/printer_faults.h"
#include "platform/spooler.h"

namespace platform {

namespace {

enum class TargetKind { Unresolved, Port, Spooler };

std::string Setting;
bool SettingGiven = false;
TargetKind Kind = TargetKind::Unresolved;
std::string PortPath;
bool PrintoutStarting = true;
std::size_t Accepted = 0;

// Nothing is asked of a print server before the first write: the shell may never print.
void ResolveTarget()
{
    if (Kind != TargetKind::Unresolved) return;
    if (SettingGiven && IsSpoolerTarget(Setting)) {
        SpoolerSelect(Setting);
        Kind = TargetKind::Spooler;
    } else if (!SettingGiven && SpoolerSelectDefault()) {
        Kind = TargetKind::Spooler;
    } else {
        PortPath = SettingGiven ? Setting : DefaultPrinterPort;
        Kind = TargetKind::Port;
    }
}

uint16_t PortWrite(const void* bytes, std::size_t count)
{
    std::string_view target = SettingGiven ? Setting : PortPath;
    if (!DeviceOpen(PortPath, target)) return ErrorWriteFault;
    if (DeviceWriteAll(bytes, count, target, Accepted)) return 0;
    // Opened again at the next write, so a printer connected meanwhile is found.
    DeviceClose();
    return ErrorWriteFault;
}

void StartPrintout()
{
    PrintoutStarting = false;
    // Without a setting the target is the spooler's default, which may have come or gone.
    if (!SettingGiven) Kind = TargetKind::Unresolved;
    ResolveTarget();
    if (Kind == TargetKind::Port)
        DeviceStartPrintout(PortPath);
    else
        DeviceClose();
}

}  // namespace

void PrinterOpen()
{
    const char* setting = std::getenv("VRSHELL_LPT1");
    SettingGiven = setting != nullptr;
    Setting = SettingGiven ? setting : "";
    Kind = TargetKind::Unresolved;
    PortPath.clear();
    DeviceClose();
    PrintoutStarting = true;
    ForgetPrinterFaults();
}

uint16_t PrinterWrite(const void* bytes, std::size_t count)
{
    Accepted = 0;
    if (PrintoutStarting) StartPrintout();
    if (Kind == TargetKind::Spooler) return SpoolerWrite(bytes, count);
    return PortWrite(bytes, count);
}

std::size_t PrinterAccepted() { return Accepted; }

uint16_t PrinterEndJob(bool stopped)
{
    PrintoutStarting = true;
    if (Kind == TargetKind::Spooler) return SpoolerEndJob(stopped);
    DeviceEndPrintout();
    return 0;
}

}  // namespace platform
