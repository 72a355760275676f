/*
 * Between two slices of a wait, CheckWait first serves a pending break and the host, then measures
 * the time since the start that the caller took from PrinterClockMs, and last looks for Esc in the
 * keyboard buffer.
 */
#include "platform/printer_wait.h"

#include <cstdlib>
#include <ctime>

#include "platform/bios.h"
#include "platform/bios_keys.h"
#include "platform/host.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// Keys typed while a printer holds the shell up belong to the printout: Esc stops it,
// and any other key is dropped, as the printing module drops keys between lines.
bool EscWaiting()
{
    for (;;) {
        Registers regs{};
        regs.AH = KeyboardKeyWaiting;
        Interrupt(KeyboardInterrupt, regs);
        if ((regs.Flags & ZeroFlag) != 0) return false;
        if (regs.AX == EscKeyCode) return true;
        // The key seen is not Esc, so it is read away; otherwise the next pass would find the same
        // key again.
        regs.AH = KeyboardReadKey;
        Interrupt(KeyboardInterrupt, regs);
    }
}

WaitState CheckDeadline(int64_t since, int64_t limitMs)
{
    CheckBreak();
    HostPoll();
    return PrinterClockMs() - since < limitMs ? WaitState::Waiting : WaitState::Stalled;
}

}  // namespace

int64_t StallLimitMs()
{
    if constexpr (VRSHELL_TEST_SETTINGS != 0) {
        const char* setting = std::getenv("VRSHELL_TEST_STALL_LIMIT_MS");
        char* end = nullptr;
        long long limit = setting != nullptr ? std::strtoll(setting, &end, 10) : 0;
        // Only a positive number with nothing after it counts: "500x" or "0" leaves the users'
        // limit in force.
        if (limit > 0 && *end == '\0') return limit;
    }
    return UserStallLimitMs;
}

std::string StallLimitText()
{
    // Rounded up, so 1500 ms reads "2 seconds" and 200 ms "1 second", never "0 seconds".
    int64_t seconds = (StallLimitMs() + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

int64_t PrinterClockMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

WaitState CheckWait(int64_t since, int64_t limitMs, EscRule esc)
{
    WaitState state = CheckDeadline(since, limitMs);
    // Esc wins over a limit that has passed in the same slice. With Ignored, EscWaiting is not
    // called, since it would drop keys.
    return esc == EscRule::Stops && EscWaiting() ? WaitState::Stopped : state;
}

void TakeEsc()
{
    if (!EscWaiting()) return;
    Registers regs{};
    regs.AH = KeyboardReadKey;
    Interrupt(KeyboardInterrupt, regs);
}

}  // namespace platform
