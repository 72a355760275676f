// LPT1 on Windows: a port (LPT1, COM1), a pipe, a printer shared on the network
// (\\server\printer) or a file, written as it is; a file is appended to.

#include "platform/printer_device.h"

#include <windows.h>

#include <string>

#include "platform/dos.h"
#include "platform/printer_faults.h"
#include "platform/printer_wait.h"
#include "platform/win32/system_text.h"

namespace platform {

const char* const DefaultPrinterPort = "LPT1";

namespace {

HANDLE Port = INVALID_HANDLE_VALUE;
HANDLE Written = nullptr;  // signalled as an overlapped write completes

// Waits for the write under way while the port takes nothing; a write that stalled or
// that the user stopped is cancelled. written: what the port took, also then.
bool FinishWrite(OVERLAPPED& overlapped, int64_t stalledSince, std::string_view target, DWORD& written)
{
    bool waiting = true;
    while (waiting && WaitForSingleObject(overlapped.hEvent, WaitSliceMs) == WAIT_TIMEOUT) {
        WaitState state = CheckWait(stalledSince);
        if (state == WaitState::Stalled) NotePrinterFault(target, "the printer took nothing for " + StallLimitText());
        waiting = state == WaitState::Waiting;
        if (!waiting) CancelIoEx(Port, &overlapped);
    }
    bool finished = GetOverlappedResult(Port, &overlapped, &written, TRUE);
    if (!finished && waiting) NotePrinterFault(target, SystemErrorText(GetLastError()));
    if (finished && waiting && written == 0) NotePrinterFault(target, "the printer took nothing");
    return finished && waiting && written > 0;
}

// One write: at the end of a file, as it comes on a device.
bool WriteOnce(const uint8_t* bytes, DWORD count, int64_t stalledSince, std::string_view target, DWORD& written)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = overlapped.OffsetHigh = 0xFFFFFFFF;
    overlapped.hEvent = Written;
    ResetEvent(Written);
    written = 0;
    if (::WriteFile(Port, bytes, count, nullptr, &overlapped) || GetLastError() == ERROR_IO_PENDING)
        return FinishWrite(overlapped, stalledSince, target, written);
    NotePrinterFault(target, SystemErrorText(GetLastError()));
    return false;
}

// The last part of a path as Windows finds a device by it: without a drive, and
// without what follows a dot or a colon (CON.TXT and CON: are CON), in capitals.
std::string DeviceName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The console the shell is shown on is no printer: the printout would be written over
// the screen. CON, CONOUT$ and CONIN$ name it, and a handle that answers as a console
// is one whatever its name.
bool NamesTheConsole(const std::string& path)
{
    std::string name = DeviceName(path);
    return name == "CON" || name == "CONOUT$" || name == "CONIN$";
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

constexpr const char* ConsoleRefused = "it is the console the shell is shown on";

}  // namespace

// Writes are overlapped, so that a port that takes nothing is waited for in slices.
bool DeviceOpen(const std::string& path, std::string_view target)
{
    if (Port != INVALID_HANDLE_VALUE) return true;
    if (path.empty()) {
        NotePrinterFault(target, "VRSHELL_LPT1 is empty");
        return false;
    }
    if (NamesTheConsole(path)) {
        NotePrinterFault(target, ConsoleRefused);
        return false;
    }
    if (Written == nullptr) Written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (Written == nullptr) {
        NotePrinterFault(target, SystemErrorText(GetLastError()));
        return false;
    }
    Port =
        CreateFileW(WideFromSystem(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (Port == INVALID_HANDLE_VALUE) {
        NotePrinterFault(target, SystemErrorText(GetLastError()));
        return false;
    }
    if (IsConsole(Port)) {
        NotePrinterFault(target, ConsoleRefused);
        DeviceClose();
        return false;
    }
    return true;
}

// Nothing is held open between printouts: Windows could not remove or rename a file
// held open, nor the folder it lies in, and the next printout opens the file that
// has the name then.
void DeviceStartPrintout(const std::string&) { DeviceClose(); }

bool DeviceWriteAll(const void* data, std::size_t count, std::string_view target, std::size_t& accepted)
{
    auto* bytes = static_cast<const uint8_t*>(data);
    for (int64_t stalledSince = PrinterClockMs(); count > 0; stalledSince = PrinterClockMs()) {
        DWORD written = 0;
        bool delivered = WriteOnce(bytes, static_cast<DWORD>(count), stalledSince, target, written);
        bytes += written;
        count -= written;
        accepted += written;
        if (!delivered) return false;
    }
    return true;
}

void DeviceEndPrintout() { DeviceClose(); }

void DeviceClose()
{
    if (Port != INVALID_HANDLE_VALUE) CloseHandle(Port);
    Port = INVALID_HANDLE_VALUE;
}

}  // namespace platform
