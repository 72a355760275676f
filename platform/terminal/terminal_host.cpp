#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/bios.h"
#include "platform/host.h"
#include "platform/runtime.h"

namespace platform {

void HostStart() { ResetMachine(MachineSetup{}); }

void HostIdle() { FatalError("no terminal to draw on"); }

void HostPoll() {}

void HostDelay(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

uint64_t HostMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void HostTone(uint32_t) {}

void HostSilence() {}

void HostConsoleOutput(std::string_view cp437Text)
{
    ssize_t ignored = write(STDOUT_FILENO, cp437Text.data(), cp437Text.size());
    (void)ignored;
}

void HostRestore() {}

void HostExit(int code) { std::exit(code); }

}  // namespace platform
