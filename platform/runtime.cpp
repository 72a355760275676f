#include "platform/runtime.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/printer_faults.h"
#include "platform/visible_text.h"

namespace platform {

ExitHook ExitProc = nullptr;

namespace {

std::atomic<bool> BreakFlag{false};

bool Failing = false;

// The reasons of print faults go to the terminal the shell has just handed back.
void RuntimeExitHook()
{
    HostRestore();
    ReportPrinterFaults();
}

// Called by operator new when memory is exhausted. It ends the program here instead of
// throwing: with no memory left there may be none for the exception either.
void OutOfMemory() { FatalError("out of memory"); }

}  // namespace

void InitRuntime(int argc, char** argv)
{
    std::set_new_handler(OutOfMemory);
    Failing = false;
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
    // The line is put together without the heap, which may be what failed; what it says
    // may hold a setting (TERM) or a library's words, shown as visible text. A hook that
    // fails again ends the program without the hooks after it.
    constexpr std::string_view Prefix = "vrshell: ";
    char line[512];
    size_t length = Prefix.copy(line, sizeof line);
    length = AppendVisible(what, line, length, sizeof line - 1);
    line[length++] = '\n';
    if (!Failing) {
        Failing = true;
        RunExitHooks();
    }
    std::fwrite(line, 1, length, stderr);
    std::fflush(stderr);
    HostExit(InternalFailureExitCode);
}

}  // namespace platform
