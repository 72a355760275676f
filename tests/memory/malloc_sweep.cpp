// Runs a program (vrshell) in a pseudo-terminal once for every allocation a start
// and Esc makes, each time with that one allocation failing (malloc_failure.so), and
// tells how each run ended. A run may go on as if nothing had failed (the menu, then
// exit code 0 after Esc, nothing on standard error) or stop as an internal failure
// (exit code 254 and one line "vrshell: ..."); anything else (a crash, exit code 1,
// which the start script takes for "start the game", a hang, a library's own words)
// is a fault, and the exit status is 1 when there was one.
//
//     malloc_sweep PROGRAM SHIM [--every K] [--jobs J] [--from N] [--to N] [--onwards]
//
// PROGRAM must be built without the sanitizers (their allocator takes the calls the
// shim would see). --every K tries every K-th failure point only; with --onwards every
// allocation after the failing one fails too.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/visible_text.h"
#include "tests/support/file_bytes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a run takes a fraction of a second, but the machine may be busy.
constexpr auto RunDeadline = std::chrono::seconds(30);
// The menu is drawn in one write, so once its last entry is seen the program waits for a key.
constexpr const char* MenuShown = "Exit >>";

struct Options {
    std::string Program, Shim;
    unsigned long Every = 1, From = 1, To = 0;
    unsigned Jobs = 4;
    bool Onwards = false;
};

struct Run {
    unsigned long FailingCall = 0;  // 0: none fails
    bool MenuSeen = false;
    bool Hung = false;
    int Status = 0;
    std::string Errors;  // standard error, apart from the terminal
};

// forkpty and the close-on-exec flag on its result are one step, so that no program
// another thread starts holds this run's terminal.
std::mutex Forking;

std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> EnvironmentFor(const Options& options, unsigned long failingCall, const std::string& count)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        for (const char* dropped :
             {"TERM=", "LANG=", "LC_", "LD_PRELOAD=", "VRSHELL_", "TMUX=", "STY=", "ASAN_OPTIONS="})
            if (entry.starts_with(dropped)) entry.clear();
        if (!entry.empty()) environment.push_back(entry);
    }
    // A terminal with a terminfo entry, in a locale that has to be loaded: the reads
    // of both allocate.
    environment.push_back("TERM=xterm-256color");
    environment.push_back("LC_ALL=C.UTF-8");
    environment.push_back("LD_PRELOAD=" + options.Shim);
    if (failingCall > 0) environment.push_back("VRSHELL_FAIL_ALLOCATION=" + std::to_string(failingCall));
    if (options.Onwards) environment.push_back("VRSHELL_FAIL_ONWARDS=1");
    if (!count.empty()) environment.push_back("VRSHELL_COUNT_ALLOCATIONS=" + count);
    return environment;
}

pid_t Start(const Options& options, std::vector<std::string>& environment, int errors, int& master)
{
    std::vector<std::string> words{options.Program};
    std::vector<char*> argv = PointersTo(words), envp = PointersTo(environment);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    std::lock_guard<std::mutex> lock(Forking);
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        dup2(errors, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (child > 0) fcntl(master, F_SETFD, FD_CLOEXEC);
    return child;
}

// Reads what the program writes, sends Esc once the menu is up, and reaps it.
void Follow(pid_t child, int master, int errors, Run& run)
{
    std::string screen;
    bool masterOpen = true, errorsOpen = true, exited = false;
    const auto deadline = Clock::now() + RunDeadline;
    while (!exited || masterOpen || errorsOpen) {
        if (Clock::now() > deadline) {
            run.Hung = true;
            kill(child, SIGKILL);
            waitpid(child, &run.Status, 0);
            return;
        }
        pollfd fds[2] = {{masterOpen ? master : -1, POLLIN, 0}, {errorsOpen ? errors : -1, POLLIN, 0}};
        poll(fds, 2, 50);
        char buffer[4096];
        if (masterOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                screen.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                masterOpen = false;
        }
        if (errorsOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ssize_t n = read(errors, buffer, sizeof buffer);
            if (n > 0)
                run.Errors.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                errorsOpen = false;
        }
        if (!run.MenuSeen && screen.find(MenuShown) != std::string::npos) {
            run.MenuSeen = true;
            ssize_t sent = write(master, "\x1b", 1);
            (void)sent;
        }
        // The program's children, if any, may hold the terminal after it ended.
        if (!exited && waitpid(child, &run.Status, WNOHANG) == child) {
            exited = true;
            masterOpen = false;
        }
    }
}

Run RunOnce(const Options& options, unsigned long failingCall, const std::string& count = "")
{
    Run run;
    run.FailingCall = failingCall;
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(2);
    }
    std::vector<std::string> environment = EnvironmentFor(options, failingCall, count);
    int master = -1;
    pid_t child = Start(options, environment, errors[1], master);
    close(errors[1]);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(2);
    }
    Follow(child, master, errors[0], run);
    close(master);
    close(errors[0]);
    return run;
}

bool WentOn(const Run& run)
{
    return !run.Hung && WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0 && run.MenuSeen && run.Errors.empty();
}

bool OneLine(const std::string& text)
{
    return text.starts_with("vrshell: ") && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

bool Stopped(const Run& run)
{
    return !run.Hung && WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 254 && OneLine(run.Errors);
}

std::string Ending(const Run& run)
{
    if (run.Hung) return "hung";
    if (WIFSIGNALED(run.Status)) return std::string("killed by SIG") + sigabbrev_np(WTERMSIG(run.Status));
    return "exit code " + std::to_string(WEXITSTATUS(run.Status));
}

unsigned long AllocationsOfARun(const Options& options)
{
    char name[] = "/tmp/vrshell-allocations-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        std::perror("mkstemp");
        std::exit(2);
    }
    close(fd);
    Run run = RunOnce(options, 0, name);
    std::string count = testing_support::BytesOf(name);
    unlink(name);
    if (!WentOn(run) || count.empty()) {
        std::fprintf(stderr, "a run without a failure did not go as it should: %s, errors \"%s\"\n",
                     Ending(run).c_str(), platform::VisibleText(run.Errors).c_str());
        std::exit(2);
    }
    return std::strtoul(count.c_str(), nullptr, 10);
}

Options ReadOptions(int argc, char** argv)
{
    Options options;
    std::vector<std::string> words(argv + 1, argv + argc);
    for (size_t i = 0; i < words.size(); ++i) {
        bool valued = i + 1 < words.size();
        if (words[i] == "--every" && valued)
            options.Every = std::max(1UL, std::strtoul(words[++i].c_str(), nullptr, 10));
        else if (words[i] == "--jobs" && valued)
            options.Jobs = std::max(1U, static_cast<unsigned>(std::strtoul(words[++i].c_str(), nullptr, 10)));
        else if (words[i] == "--from" && valued)
            options.From = std::max(1UL, std::strtoul(words[++i].c_str(), nullptr, 10));
        else if (words[i] == "--to" && valued)
            options.To = std::strtoul(words[++i].c_str(), nullptr, 10);
        else if (words[i] == "--onwards")
            options.Onwards = true;
        else if (options.Program.empty())
            options.Program = words[i];
        else
            options.Shim = words[i];
    }
    if (options.Program.empty() || options.Shim.empty()) {
        std::fprintf(stderr,
                     "usage: malloc_sweep PROGRAM SHIM [--every K] [--jobs J] [--from N] [--to N] [--onwards]\n");
        std::exit(2);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options = ReadOptions(argc, argv);
    unsigned long allocations = AllocationsOfARun(options);
    unsigned long last = options.To > 0 ? options.To : allocations;
    std::vector<unsigned long> points;
    for (unsigned long n = options.From; n <= last; n += options.Every) points.push_back(n);
    std::vector<Run> runs(points.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < options.Jobs; ++j)
        workers.emplace_back([&] {
            for (size_t i = next++; i < points.size(); i = next++) runs[i] = RunOnce(options, points[i]);
        });
    for (std::thread& worker : workers) worker.join();

    int wentOn = 0, stopped = 0;
    std::map<std::string, int> faults, lines;
    for (const Run& run : runs) {
        if (WentOn(run)) {
            ++wentOn;
        } else if (Stopped(run)) {
            ++stopped;
            ++lines[platform::VisibleText(run.Errors.substr(0, run.Errors.size() - 1))];
        } else {
            ++faults[Ending(run)];
            std::printf("allocation %lu: %s, menu %s, standard error \"%s\"\n", run.FailingCall, Ending(run).c_str(),
                        run.MenuSeen ? "shown" : "not shown", platform::VisibleText(run.Errors).c_str());
        }
    }
    std::printf("%lu allocations in a run; %zu failure points tried: %d went on, %d stopped with 254 and one line",
                allocations, runs.size(), wentOn, stopped);
    for (const auto& [ending, count] : faults) std::printf(", %d %s", count, ending.c_str());
    std::printf("\n");
    for (const auto& [line, count] : lines) std::printf("%6d x %s\n", count, line.c_str());
    return faults.empty() ? 0 : 1;
}
