#pragma once
// Processes of the tests besides the pseudo-terminal sessions: what /proc shows of
// them, and programs run without a terminal.

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// The fields of /proc/<pid>/stat after the command name: state, parent, ...; empty
// when there is no such process.
std::vector<std::string> StatFields(pid_t pid);
// A child of the process, -1 when it has none.
pid_t ChildOf(pid_t parent);
bool Stopped(pid_t pid);
// The peak resident memory of the process in kB (VmHWM), -1 when unknown.
long PeakMemoryKb(pid_t pid);
// The bytes the process has taken by read calls so far (rchar of /proc/<pid>/io), -1
// when the system does not show them.
long long BytesRead(pid_t pid);

// Where a program run without a terminal writes its standard output.
enum class StandardOutput {
    Pipe,     // read and thrown away
    DevFull,  // every write fails with ENOSPC
    Closed,   // no descriptor 1 at all
};

// Runs the program with standard input on /dev/null and standard error read into
// errors; returns its exit code, -1 when it did not start or end normally.
int RunWithoutTerminal(const std::string& program, const std::vector<std::string>& args, StandardOutput output,
                       std::string& errors);

}  // namespace e2e
