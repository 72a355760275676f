/*
 * Drives a tmux server of its own by running the tmux program once for each command and collecting
 * what it prints. StartTmux comes first: it fills in the socket name, directory and locale from
 * which RunTmux builds each later command line and environment. Keys and captures are single
 * commands, while the waits repeat a command until it shows what they look for or time runs out.
 * KillTmux ends the server and removes its directory; StartTmux and the destructor call it too.
 */
#include "tests/e2e/support/tmux_session.h"

#include "tests/e2e/support/pty_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the pane again; the deadline decides when it gives up.
constexpr std::chrono::milliseconds PollInterval(50);

// Tries each directory in order: "/a:/b" gives /a/tmux, then /b/tmux. An empty result means not
// found, which TmuxInstalled and RunTmux test for.
std::string FindTmux()
{
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = directories.find(':', start);
        std::string candidate = directories.substr(start, end - start) + "/tmux";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// The server inherits this environment and hands it on to the pane: nothing of a
// tmux or screen the tests may run inside, and the locale the test chose.
std::vector<std::string> TmuxEnvironment(const TmuxServer& server)
{
    // TMUX has no '=' so that TMUX_PANE goes as well. TERM is not set again here, because tmux
    // gives the pane its own from default-terminal.
    static constexpr std::string_view Removed[] = {"TMUX", "STY=", "TERM=", "COLORTERM=", "LANG=", "LC_"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        bool removed = std::any_of(std::begin(Removed), std::end(Removed),
                                   [&](std::string_view prefix) { return entry.starts_with(prefix); });
        if (!removed) env.emplace_back(entry);
    }
    env.push_back("LC_ALL=" + server.Locale);
    return env;
}

// The pid keeps test processes running at once apart, the counter the servers within one process.
std::string UniqueSocketName()
{
    static std::atomic<int> counter{0};
    return "vrshell-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

bool WriteConfig(const std::string& path, const TmuxOptions& options)
{
    std::ofstream config(path);
    // No status line, so the window is as tall as the client; the pane stays after
    // its command ends; mouse reports go through to the program that asks for them.
    config << "set -g default-terminal " << options.Term << "\n"
           << "set -g status off\n"
           << "set -g remain-on-exit on\n"
           << "set -g mouse on\n"
           << "set -g escape-time 10\n"
           << "set -g history-limit 1000\n";
    // If the file could not be opened, the writes did nothing and this is false.
    return static_cast<bool>(config);
}

// Reads until end of file, which comes only when every copy of the pipe's write end is closed.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

TmuxServer::~TmuxServer() { KillTmux(*this); }

bool TmuxInstalled() { return !FindTmux().empty(); }

TmuxResult RunTmux(TmuxServer& server, const std::vector<std::string>& args)
{
    TmuxResult result;
    std::string tmux = FindTmux();
    if (tmux.empty()) return result;
    // The -L socket keeps these commands away from the user's own server. tmux reads the -f file
    // only when a command starts the server.
    std::vector<std::string> argv{tmux, "-L", server.Socket};
    if (!server.Directory.empty()) argv.insert(argv.end(), {"-f", server.Directory + "/tmux.conf"});
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = TmuxEnvironment(server);
    std::vector<char*> argvPointers = PointersTo(argv), envPointers = PointersTo(env);

    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The actions run in the child in this order, so the pipe is copied to standard output before
    // its original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t child = -1;
    int failed = posix_spawn(&child, argvPointers[0], &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end open, ReadAll would never see the end of file.
    close(out[1]);
    // posix_spawn returns the error number itself, hence strerror(failed) and not errno.
    if (failed != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot run tmux: %s\n", std::strerror(failed));
        return result;
    }
    // Read before waiting: a child with more output than the pipe holds could not end until
    // someone took it.
    result.Output = ReadAll(out[0]);
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool StartTmux(TmuxServer& server, const TmuxOptions& options)
{
    KillTmux(server);
    // A writable array, because mkdtemp replaces the X's in place.
    char directory[] = "/tmp/vrshell-tmux-XXXXXX";
    if (mkdtemp(directory) == nullptr) return false;
    server.Directory = directory;
    server.Socket = UniqueSocketName();
    server.Locale = options.Locale;
    if (!WriteConfig(server.Directory + "/tmux.conf", options)) return false;
    // With -d no client is attached, so the window takes its size from -x and -y.
    std::vector<std::string> args{
        "new-session", "-d", "-x", std::to_string(options.Columns), "-y", std::to_string(options.Rows)};
    if (!options.WorkingDirectory.empty()) args.insert(args.end(), {"-c", options.WorkingDirectory});
    // Passed as a single argument, which tmux hands to a shell; words with special characters need
    // ShellQuoted.
    args.push_back(options.Command);
    TmuxResult started = RunTmux(server, args);
    server.Running = started.Status == 0;
    if (!server.Running) std::fprintf(stderr, "tmux new-session failed with status %d\n", started.Status);
    return server.Running;
}

void SendKeys(TmuxServer& server, const std::vector<std::string>& keys)
{
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    RunTmux(server, args);
}

std::string CapturePane(TmuxServer& server, bool escapes)
{
    std::vector<std::string> args{"capture-pane", "-p"};
    if (escapes) args.push_back("-e");
    return RunTmux(server, args).Output;
}

std::string CaptureHistory(TmuxServer& server) { return RunTmux(server, {"capture-pane", "-p", "-S", "-"}).Output; }

std::string PaneRow(TmuxServer& server, int row)
{
    std::string line = std::to_string(row - 1);
    return RunTmux(server, {"capture-pane", "-p", "-S", line, "-E", line}).Output;
}

// The pane is looked at before the clock, so even a zero deadline gets one look. Each look runs a
// tmux process, whose time can carry the wait past its deadline.
bool WaitForPane(TmuxServer& server, const std::function<bool(const std::string& pane)>& condition,
                 std::chrono::milliseconds deadline)
{
    Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        if (condition(CapturePane(server))) return true;
        if (!server.Running || Clock::now() >= end) return false;
        std::this_thread::sleep_for(PollInterval);
    }
}

bool WaitForPaneText(TmuxServer& server, std::string_view text, std::chrono::milliseconds deadline)
{
    return WaitForPane(
        server, [&](const std::string& pane) { return pane.find(text) != std::string::npos; }, deadline);
}

bool WaitForPaneDead(TmuxServer& server, std::chrono::milliseconds deadline)
{
    Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        // The newline is part of what display-message -p prints. The pane can be asked after its
        // command ended only because the configuration sets remain-on-exit.
        if (RunTmux(server, {"display-message", "-p", "#{pane_dead}"}).Output == "1\n") return true;
        if (!server.Running || Clock::now() >= end) return false;
        std::this_thread::sleep_for(PollInterval);
    }
}

// The program path comes first, then its arguments. No -f is needed, as the server is already
// running.
std::vector<std::string> AttachCommand(const TmuxServer& server)
{
    return {FindTmux(), "-L", server.Socket, "attach-session"};
}

void KillTmux(TmuxServer& server)
{
    // Skipped when no server started, but the directory below is still removed, which covers a
    // StartTmux that failed halfway.
    if (server.Running) RunTmux(server, {"kill-server"});
    server.Running = false;
    if (!server.Directory.empty()) {
        // The error_code form does not throw on file system errors, which matters because the
        // destructor comes through here.
        std::error_code ignored;
        std::filesystem::remove_all(server.Directory, ignored);
    }
    server.Directory.clear();
}

// Nothing is special within single quotes except the quote itself, so each one closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty word becomes '' and
// so remains an argument.
std::string ShellQuoted(std::string_view word)
{
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace e2e
