#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/printer_faults.h"
#include "platform/printer_wait.h"
#include "platform/runtime.h"
#include "platform/sigpipe_guard.h"
#include "platform/spooler.h"

namespace platform {

namespace {

constexpr const char* DefaultPort = "/dev/lp0";

enum class TargetKind { Unresolved, Port, Spooler };

std::string Setting;
bool SettingGiven = false;
TargetKind Kind = TargetKind::Unresolved;
std::string PortPath;
int Fd = -1;
bool PrintoutStarting = true;
std::size_t Accepted = 0;

void NotePortFault(std::string_view cause)
{
    NotePrinterFault(SettingGiven ? Setting : PortPath, cause);
}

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
        PortPath = SettingGiven ? Setting : DefaultPort;
        Kind = TargetKind::Port;
    }
}

void ClosePort()
{
    if (Fd >= 0) close(Fd);
    Fd = -1;
}

// A file deleted or rotated since the last printout is no longer where VRSHELL_LPT1
// points; the printout goes to the file of that name now, or finds no printer.
void ReopenIfReplaced()
{
    struct stat named {}, opened {};
    if (Fd >= 0 && (stat(PortPath.c_str(), &named) != 0 || fstat(Fd, &opened) != 0 || named.st_dev != opened.st_dev ||
                    named.st_ino != opened.st_ino)) {
        ClosePort();
    }
}

void StartPrintout()
{
    PrintoutStarting = false;
    // Without a setting the target is the CUPS default, which may have come or gone.
    if (!SettingGiven) Kind = TargetKind::Unresolved;
    ResolveTarget();
    if (Kind == TargetKind::Port) ReopenIfReplaced();
    else ClosePort();
}

// Nothing is created: a missing path is a printer that is not connected, and a file
// must not appear in /dev in its place. The open never blocks, so a FIFO without a
// reader fails at once (ENXIO) instead of hanging the shell.
bool OpenPort()
{
    if (Fd >= 0) return true;
    if (PortPath.empty()) {
        NotePortFault("VRSHELL_LPT1 is empty");
        return false;
    }
    Fd = open(PortPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (Fd < 0 || fstat(Fd, &info) != 0) {
        NotePortFault(ErrorText(errno));
        ClosePort();
        return false;
    }
    // A file takes every byte at once; only devices and FIFOs may have to be waited for.
    if (S_ISREG(info.st_mode)) fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// Waits until the port takes bytes again; false once it has taken nothing for the
// stall limit, or the user has stopped the printout meanwhile.
bool WaitWritable(int64_t stalledSince)
{
    for (;;) {
        WaitState state = CheckWait(stalledSince);
        if (state == WaitState::Stopped) return false;
        if (state == WaitState::Stalled) {
            NotePortFault("the printer took nothing for 10 seconds");
            return false;
        }
        pollfd port {Fd, POLLOUT, 0};
        int ready = poll(&port, 1, WaitSliceMs);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) {
            NotePortFault(ErrorText(errno));
            return false;
        }
    }
}

bool WriteAll(const uint8_t* bytes, std::size_t count)
{
    int64_t stalledSince = PrinterClockMs();
    while (count > 0) {
        ssize_t n = WithoutSigpipe([&] { return write(Fd, bytes, count); });
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            Accepted += static_cast<std::size_t>(n);
            stalledSince = PrinterClockMs();
        } else if (n < 0 && errno == EINTR) {
            CheckBreak();
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitWritable(stalledSince)) return false;
        } else {
            NotePortFault(n == 0 ? "the printer took nothing" : ErrorText(errno));
            return false;
        }
    }
    return true;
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
    return Kind == TargetKind::Spooler ? SpoolerEndJob(stopped) : 0;
}

}  // namespace platform
