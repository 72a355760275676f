/*
 * Looks at other processes through their text files under /proc, and runs a program with no
 * terminal to collect its stderr and exit code. The lookups for a parent's child and for a stopped
 * process share one parser of the stat line. A process that is gone reads as an empty file, so the
 * lookups answer with no fields, false or -1.
 */
#include "tests/e2e/support/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/support/pty_session.h"

namespace e2e {

std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::vector<std::string> fields;
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // last one ends it. "12 (a b) S 7" gives "S", "7": the state is field 0, the parent field 1.
    size_t at = line.rfind(')');
    if (at == std::string::npos) return fields;
    std::string field;
    for (char c : line.substr(at + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

pid_t ChildOf(pid_t parent)
{
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc")) {
        // Names that are no number, such as "self", become 0 and are skipped.
        pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid <= 0) continue;
        std::vector<std::string> fields = StatFields(pid);
        if (fields.size() > 1 && std::atoi(fields[1].c_str()) == parent) return pid;
    }
    return -1;
}

bool Stopped(pid_t pid)
{
    std::vector<std::string> fields = StatFields(pid);
    // A stop by a tracer shows as a small t and does not count.
    return !fields.empty() && fields[0] == "T";
}

long PeakMemoryKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
}

long long BytesRead(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar:")) return std::atoll(line.c_str() + 6);
    return -1;
}

int RunWithoutTerminal(const std::string& program, const std::vector<std::string>& args, StandardOutput output,
                       std::string& errors)
{
    int err[2], out[2];
    if (pipe(err) != 0) return -1;
    if (pipe(out) != 0) {
        close(err[0]);
        close(err[1]);
        return -1;
    }
    // The actions run in this order in the child: the pipe ends are copied to 1 and 2 before the
    // originals close.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output == StandardOutput::Pipe) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (output == StandardOutput::DevFull) posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    if (output == StandardOutput::Closed) posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addclose(&actions, err[1]);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = PointersTo(words);
    pid_t child = -1;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must close first, or the read loop below would never see the end of
    // stderr.
    close(out[1]);
    close(err[1]);
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    // Kept open until stderr ends, so a child writing to the pipe gets no SIGPIPE.
    close(out[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, as a failed start does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace e2e
