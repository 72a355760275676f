// LPT1 on POSIX: a device or FIFO is written as it is, a regular file is appended to.

#include "platform/printer_device.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"
#include "platform/posix/cups_targets.h"
#include "platform/posix/sigpipe_guard.h"
#include "platform/printer_faults.h"
#include "platform/printer_wait.h"
#include "platform/runtime.h"
#include "platform/spooler.h"

namespace platform {

const char* const DefaultPrinterPort = "/dev/lp0";

namespace {

int Fd = -1;

// Waits until the port takes bytes again; false once it has taken nothing for the
// stall limit, or the user has stopped the printout meanwhile.
bool WaitWritable(int64_t stalledSince, std::string_view target)
{
    for (;;) {
        WaitState state = CheckWait(stalledSince);
        if (state == WaitState::Stopped) return false;
        if (state == WaitState::Stalled) {
            NotePrinterFault(target, "the printer took nothing for " + StallLimitText());
            return false;
        }
        pollfd port{Fd, POLLOUT, 0};
        int ready = poll(&port, 1, WaitSliceMs);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) {
            NotePrinterFault(target, ErrorText(errno));
            return false;
        }
    }
}

// The terminal that a terminal device really is: /dev/tty, /dev/tty0 and /dev/console
// stand for another one, which TIOCGDEV names (in the kernel's encoding of a device).
dev_t TerminalBehind(int fd, dev_t device)
{
    unsigned int real = 0;
    if (ioctl(fd, TIOCGDEV, &real) != 0) return device;
    return makedev((real >> 8) & 0xFFF, (real & 0xFF) | ((real >> 12) & 0xFFF00));
}

// A serial printer is a terminal device too; only the one the shell is shown on is
// refused, since the printout would be written over the screen.
bool IsShellsTerminal(int fd, const struct stat& info)
{
    if (!S_ISCHR(info.st_mode) || !isatty(fd)) return false;
    struct stat controlling {};
    if (stat("/dev/tty", &controlling) == 0 && info.st_rdev == controlling.st_rdev) return true;
    dev_t device = TerminalBehind(fd, info.st_rdev);
    for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat channel {};
        if (isatty(standard) && fstat(standard, &channel) == 0 && TerminalBehind(standard, channel.st_rdev) == device)
            return true;
    }
    return false;
}

// The kernel's own files (procfs, sysfs and what is mounted under /sys) are settings
// of the system, which a printout written there could change. They are found by the
// path, so that none of them is even opened.
bool IsKernelFile(const std::string& path)
{
    constexpr unsigned long KernelFileSystems[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,      CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
        TRACEFS_MAGIC,    SECURITYFS_MAGIC, BPF_FS_MAGIC,       EFIVARFS_MAGIC,      PSTOREFS_MAGIC};
    struct statfs mounted {};
    if (statfs(path.c_str(), &mounted) != 0) return false;
    auto type = static_cast<unsigned long>(mounted.f_type);
    for (unsigned long kernel : KernelFileSystems)
        if (type == kernel) return true;
    return false;
}

void OpenFailed(std::string_view target, std::string_view cause)
{
    NotePrinterFault(target, cause);
    DeviceClose();
}

}  // namespace

// Nothing is created: a missing path is a printer that is not connected, and a file
// must not appear in /dev in its place. The open never blocks, so a FIFO without a
// reader fails at once (ENXIO) instead of hanging the shell.
bool DeviceOpen(const std::string& path, std::string_view target)
{
    if (Fd >= 0) return true;
    if (path.empty()) {
        NotePrinterFault(target, "VRSHELL_LPT1 is empty");
        return false;
    }
    if (IsKernelFile(path)) {
        OpenFailed(target, "it is a file of the kernel, not a printer");
        return false;
    }
    Fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (Fd < 0 || fstat(Fd, &info) != 0) {
        OpenFailed(target, ErrorText(errno));
        return false;
    }
    if (IsShellsTerminal(Fd, info)) {
        OpenFailed(target, "it is the terminal the shell is shown on");
        return false;
    }
    // A file takes every byte at once; only devices and FIFOs may have to be waited for.
    if (S_ISREG(info.st_mode)) fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool IsSpoolerTarget(std::string_view setting) { return setting.starts_with(CupsPrefix) || IsPrinterUri(setting); }

// A file deleted or rotated since the last printout is no longer where VRSHELL_LPT1
// points; the printout goes to the file of that name now, or finds no printer.
void DeviceStartPrintout(const std::string& path)
{
    struct stat named {
    }, opened{};
    if (Fd >= 0 && (stat(path.c_str(), &named) != 0 || fstat(Fd, &opened) != 0 || named.st_dev != opened.st_dev ||
                    named.st_ino != opened.st_ino)) {
        DeviceClose();
    }
}

bool DeviceWriteAll(const void* data, std::size_t count, std::string_view target, std::size_t& accepted)
{
    auto* bytes = static_cast<const uint8_t*>(data);
    int64_t stalledSince = PrinterClockMs();
    while (count > 0) {
        ssize_t n = WithoutSigpipe([&] { return write(Fd, bytes, count); });
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            accepted += static_cast<std::size_t>(n);
            stalledSince = PrinterClockMs();
        } else if (n < 0 && errno == EINTR) {
            CheckBreak();
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitWritable(stalledSince, target)) return false;
        } else {
            NotePrinterFault(target, n == 0 ? "the printer took nothing" : ErrorText(errno));
            return false;
        }
    }
    return true;
}

// The device stays open between printouts; the next one checks that a file is still
// the one named.
void DeviceEndPrintout() {}

void DeviceClose()
{
    if (Fd >= 0) close(Fd);
    Fd = -1;
}

}  // namespace platform
