#include "platform/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos.h"

namespace platform {

namespace {

std::string Target;
int Fd = -1;

bool OpenTarget()
{
    if (Fd >= 0) return true;
    if (Target.empty()) return false;
    Fd = open(Target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    return Fd >= 0;
}

}  // namespace

void PrinterOpen()
{
    const char* setting = std::getenv("VRSHELL_LPT1");
    Target = setting != nullptr ? setting : "/dev/lp0";
    Fd = -1;
}

uint16_t PrinterWrite(const void* bytes, std::size_t count)
{
    if (!OpenTarget()) return ErrorWriteFault;
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        ssize_t n = write(Fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(Fd);
            Fd = -1;
            return ErrorWriteFault;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace platform
