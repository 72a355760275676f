#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/cups_printer.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/runtime.h"
#include "platform/sigpipe_guard.h"

namespace platform {

namespace {

constexpr const char* DefaultPort = "/dev/lp0";

// A printer or a reader that takes nothing for this long counts as not ready, so the
// user is asked instead of the shell hanging; answering Y waits again.
constexpr int StallLimitMs = 10000;
// Waiting goes in short slices so that a break and the screen are seen to meanwhile.
constexpr int WaitSliceMs = 100;

enum class TargetKind { Unresolved, Port, Spooler };

std::string Setting;
bool SettingGiven = false;
TargetKind Kind = TargetKind::Unresolved;
std::string PortPath;
int Fd = -1;

// Nothing is asked of a print server before the first write: the shell may never print.
void ResolveTarget()
{
    if (Kind != TargetKind::Unresolved) return;
    if (SettingGiven && IsSpoolerTarget(Setting)) {
        SpoolerSelect(Setting);
        Kind = TargetKind::Spooler;
    } else if (!SettingGiven && SpoolerHasDefault()) {
        SpoolerSelect("cups:");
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

// Nothing is created: a missing path is a printer that is not connected, and a file
// must not appear in /dev in its place. The open never blocks, so a FIFO without a
// reader fails at once (ENXIO) instead of hanging the shell.
bool OpenPort()
{
    if (Fd >= 0) return true;
    if (PortPath.empty()) return false;
    Fd = open(PortPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0) return false;
    struct stat info {};
    if (fstat(Fd, &info) != 0) {
        ClosePort();
        return false;
    }
    // A file takes every byte at once; only devices and FIFOs may have to be waited for.
    if (S_ISREG(info.st_mode)) fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

int64_t MonotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Waits until the port takes bytes again; false once it has taken nothing for the
// stall limit. A break pending meanwhile ends the program here.
bool WaitWritable(int64_t stalledSince)
{
    while (MonotonicMs() - stalledSince < StallLimitMs) {
        CheckBreak();
        HostPoll();
        pollfd port {Fd, POLLOUT, 0};
        int ready = poll(&port, 1, WaitSliceMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0) return (port.revents & (POLLERR | POLLNVAL)) == 0;
    }
    return false;
}

bool WriteAll(const uint8_t* bytes, std::size_t count)
{
    int64_t stalledSince = MonotonicMs();
    while (count > 0) {
        ssize_t n = WithoutSigpipe([&] { return write(Fd, bytes, count); });
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            stalledSince = MonotonicMs();
        } else if (n < 0 && errno == EINTR) {
            CheckBreak();
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitWritable(stalledSince)) return false;
        } else {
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
    return 0;
}

}  // namespace platform
