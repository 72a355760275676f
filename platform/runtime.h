#pragma once
// The run-time environment under the shell: the exit hook chain that runs on every
// way out, the user break, and the stop for failures the shell does not handle.

#include <string_view>

namespace platform {

// The newest exit hook. A hook that installs itself keeps the one it replaced and
// puts it back into ExitProc when it runs, so every hook runs once, newest first.
using ExitHook = void (*)();
extern ExitHook ExitProc;

constexpr int UserBreakExitCode = 255;
constexpr int InternalFailureExitCode = 254;

// Start-up step 1: command line, machine, break handling, the runtime's own exit hook
// (which gives the terminal back, and so runs last).
void InitRuntime(int argc, char** argv);

void RunExitHooks();

// A break (Ctrl+C from outside, SIGINT, SIGTERM, SIGHUP) waits here until a DOS call
// or the console driver acts on it.
void RequestBreak();
bool BreakRequested();
// Ends the program with exit code 255 when a break is pending.
void CheckBreak();

// An internal failure the shell cannot handle (no terminal, memory exhausted): the
// exit hooks run, one line goes to standard error, and the program ends with 254.
[[noreturn]] void FatalError(std::string_view what);

}  // namespace platform
