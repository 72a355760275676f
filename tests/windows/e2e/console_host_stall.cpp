#include "tests/windows/e2e/console_host_stall.h"
#include "tests/support/file_bytes.h"

#include <sched.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

namespace {

namespace fs = std::filesystem;
using testing_support::BytesOf;

// Long enough for the ends of programs that the tests look at, and short, so that a
// busy machine, which holds the console host back the more, cannot keep it so until
// a test's deadline.
constexpr std::chrono::seconds StallTime{5};

// The session of a process, from the fields of /proc/<pid>/stat after the command
// name: state, parent, process group, session.
pid_t SessionOf(const fs::path& process)
{
    std::string stat = BytesOf(process / "stat");
    size_t end = stat.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(stat.substr(end + 1));
    std::string state;
    pid_t parent = -1, group = -1, session = -1;
    fields >> state >> parent >> group >> session;
    return fields ? session : -1;
}

// The console host among the processes of the session (a tmux pane's), -1 when none.
pid_t ConsoleHostOf(pid_t session)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (BytesOf(entry.path() / "comm") == "conhost.exe\n" && SessionOf(entry.path()) == session)
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// The last processor the test may run on: the one the console host is kept to.
int StallProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &allowed)) return cpu;
    return -1;
}

bool KeepToProcessor(pid_t thread, int cpu)
{
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(cpu, &only);
    return sched_setaffinity(thread, sizeof only, &only) == 0;
}

std::vector<pid_t> ThreadsOf(pid_t process)
{
    std::vector<pid_t> threads;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(process) + "/task", error))
        threads.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
    return threads;
}

// Any process may lower its own threads to the idle policy.
bool HoldBack(pid_t thread, int cpu)
{
    sched_param lowest{};
    return KeepToProcessor(thread, cpu) && sched_setscheduler(thread, SCHED_IDLE, &lowest) == 0;
}

// Back to the usual policy on every processor the test may use; the threads it
// started since are let go too.
void LetGo(pid_t process)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    sched_param usual{};
    for (pid_t thread : ThreadsOf(process)) {
        sched_setscheduler(thread, SCHED_OTHER, &usual);
        sched_setaffinity(thread, sizeof allowed, &allowed);
    }
}

}  // namespace

ConsoleHostStall::~ConsoleHostStall() { EndStall(*this); }

// Leaving the idle policy again needs the right to raise a priority (CAP_SYS_NICE,
// or a large enough RLIMIT_NICE), which a thread of the test's own shows.
bool MayLetGo()
{
    bool may = false;
    std::thread([&may] {
        sched_param priority{};
        may = sched_setscheduler(0, SCHED_IDLE, &priority) == 0 && sched_setscheduler(0, SCHED_OTHER, &priority) == 0;
    }).join();
    return may;
}

bool StallConsoleHost(ConsoleHostStall& stall, pid_t session)
{
    pid_t host = ConsoleHostOf(session);
    int cpu = StallProcessor();
    std::vector<pid_t> threads = host < 0 ? std::vector<pid_t>{} : ThreadsOf(host);
    if (cpu < 0 || threads.empty()) {
        std::fprintf(stderr, "no console host in session %d, or no processor to keep it to\n", session);
        return false;
    }
    stall.Busy = true;
    stall.Spinner = std::thread([&stall, cpu, host] {
        KeepToProcessor(0, cpu);
        auto end = std::chrono::steady_clock::now() + StallTime;
        while (stall.Busy.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < end) {
        }
        LetGo(host);
    });
    for (pid_t thread : threads) {
        if (!HoldBack(thread, cpu)) {
            std::fprintf(stderr, "cannot hold back the console host %d: %s\n", host, std::strerror(errno));
            EndStall(stall);
            return false;
        }
    }
    return true;
}

void EndStall(ConsoleHostStall& stall)
{
    stall.Busy = false;
    if (stall.Spinner.joinable()) stall.Spinner.join();
}

}  // namespace e2e
