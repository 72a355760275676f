#include "platform/runtime.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/printer_faults.h"

namespace platform {

ExitHook ExitProc = nullptr;

namespace {

std::atomic<bool> BreakFlag{false};

// The reasons of print faults go to the terminal the shell has just handed back.
void RuntimeExitHook()
{
    HostRestore();
    ReportPrinterFaults();
}

}  // namespace

void InitRuntime(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    BreakFlag = false;
    ExitProc = RuntimeExitHook;
    HostStart();
}

void RunExitHooks()
{
    while (ExitProc != nullptr) {
        ExitHook hook = ExitProc;
        ExitProc = nullptr;
        hook();
    }
}

void RequestBreak() { BreakFlag = true; }
bool BreakRequested() { return BreakFlag; }

void CheckBreak()
{
    if (BreakFlag) ExitProgram(UserBreakExitCode);
}

void FatalError(std::string_view what)
{
    RunExitHooks();
    std::string line = "vrshell: " + std::string(what) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    HostExit(InternalFailureExitCode);
}

}  // namespace platform
