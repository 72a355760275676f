#pragma once
// Wine's console host of a terminal (conhost.exe, which draws the console on it) held
// back as on a machine whose every core is busy: its threads on one processor with
// the lowest priority there is, while a thread of the test keeps that processor busy.
// The program goes on at its own pace; the console host carries out its requests only
// now and then, so a program that ends before its requests are carried out shows it.
// After a few seconds the console host is let go, so that a machine busy besides
// cannot hold it back until a test's deadline.
//
//     e2e::ConsoleHostStall stall;
//     ASSERT_TRUE(e2e::StallConsoleHost(stall, panePid));
//     ... keys that end the program ...
//     e2e::EndStall(stall);  // or when the record is destroyed

#include <sys/types.h>

#include <atomic>
#include <thread>

namespace e2e {

struct ConsoleHostStall {
    ConsoleHostStall() = default;
    ConsoleHostStall(const ConsoleHostStall&) = delete;
    ConsoleHostStall& operator=(const ConsoleHostStall&) = delete;
    ~ConsoleHostStall();

    std::atomic<bool> Busy{false};
    std::thread Spinner;
};

// Whether this process may let a console host go again once it held it back.
bool MayLetGo();
// False, with the reason on stderr, when the session has no console host or it could
// not be held back.
bool StallConsoleHost(ConsoleHostStall& stall, pid_t session);
void EndStall(ConsoleHostStall& stall);

}  // namespace e2e
