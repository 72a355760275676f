#include "platform/printer_port.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/cups_printer.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/runtime.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

constexpr const char* DefaultPort = "LPT1";
constexpr const char* DefaultSpooler = "winspool:";

// A printer or a reader that takes nothing for this long counts as not ready, so the
// user is asked instead of the shell hanging; answering Y waits again.
constexpr uint64_t StallLimitMs = 10000;
// Waiting goes in short slices so that a break and the screen are seen to meanwhile.
constexpr DWORD WaitSliceMs = 100;

enum class TargetKind { Unresolved, Port, Spooler };

std::string Setting;
bool SettingGiven = false;
TargetKind Kind = TargetKind::Unresolved;
std::string PortPath;
HANDLE Port = INVALID_HANDLE_VALUE;

// Nothing is asked of the spooler before the first write: the shell may never print.
void ResolveTarget()
{
    if (Kind != TargetKind::Unresolved) return;
    if (SettingGiven && IsSpoolerTarget(Setting)) {
        SpoolerSelect(Setting);
        Kind = TargetKind::Spooler;
    } else if (!SettingGiven && SpoolerHasDefault()) {
        SpoolerSelect(DefaultSpooler);
        Kind = TargetKind::Spooler;
    } else {
        PortPath = SettingGiven ? Setting : DefaultPort;
        Kind = TargetKind::Port;
    }
}

void ClosePort()
{
    if (Port != INVALID_HANDLE_VALUE) CloseHandle(Port);
    Port = INVALID_HANDLE_VALUE;
}

// Nothing is created: a missing path is a printer that is not connected. Writes are
// overlapped, so that a port that takes nothing can be waited for in slices.
bool OpenPort()
{
    if (Port != INVALID_HANDLE_VALUE) return true;
    if (PortPath.empty()) return false;
    Port = CreateFileW(WideFromSystem(PortPath).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    return Port != INVALID_HANDLE_VALUE;
}

// Waits for the write under way; false once the port has taken nothing for the
// stall limit. A break pending meanwhile ends the program here.
bool FinishWrite(OVERLAPPED& overlapped, DWORD& written)
{
    uint64_t stalledSince = GetTickCount64();
    while (WaitForSingleObject(overlapped.hEvent, WaitSliceMs) == WAIT_TIMEOUT) {
        CheckBreak();
        HostPoll();
        if (GetTickCount64() - stalledSince >= StallLimitMs) {
            CancelIoEx(Port, &overlapped);
            break;
        }
    }
    return GetOverlappedResult(Port, &overlapped, &written, TRUE) && written > 0;
}

// One write: at the end of a file, as it comes on a device.
bool WriteOnce(const uint8_t* bytes, DWORD count, HANDLE event, DWORD& written)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = overlapped.OffsetHigh = 0xFFFFFFFF;
    overlapped.hEvent = event;
    written = 0;
    if (::WriteFile(Port, bytes, count, nullptr, &overlapped) || GetLastError() == ERROR_IO_PENDING)
        return FinishWrite(overlapped, written);
    return false;
}

bool WriteAll(const uint8_t* bytes, std::size_t count)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) return false;
    bool delivered = true;
    while (count > 0 && delivered) {
        DWORD written = 0;
        delivered = WriteOnce(bytes, static_cast<DWORD>(count), event, written);
        bytes += written;
        count -= written;
    }
    CloseHandle(event);
    return delivered;
}

uint16_t PortWrite(const void* bytes, std::size_t count)
{
    if (!OpenPort()) return ErrorWriteFault;
    if (WriteAll(static_cast<const uint8_t*>(bytes), count)) return 0;
    // Opened again at the next write, so a printer connected meanwhile is found.
    ClosePort();
    return ErrorWriteFault;
}

}  // namespace

void PrinterOpen()
{
    const char* setting = std::getenv("VRSHELL_LPT1");
    SettingGiven = setting != nullptr;
    Setting = SettingGiven ? setting : "";
    Kind = TargetKind::Unresolved;
    PortPath.clear();
    ClosePort();
}

uint16_t PrinterWrite(const void* bytes, std::size_t count)
{
    ResolveTarget();
    if (Kind == TargetKind::Spooler) return SpoolerWrite(bytes, count);
    return PortWrite(bytes, count);
}

uint16_t PrinterEndJob()
{
    if (Kind == TargetKind::Spooler) return SpoolerEndJob();
    // Opened again for the next printout: a file is free for others meanwhile (a
    // folder that holds an open file cannot be removed), and the next printout goes
    // to the file that has the name then.
    ClosePort();
    return 0;
}

}  // namespace platform
