/*
 * Runs code against a freshly booted headless machine. StartShell and StartDrawing both go through
 * BootAndStart, which boots before it calls the start-up function, and differ only in that
 * function. ExitCodeOf turns the ProgramEnded exception into a return value.
 */
#include "tests/support/shell_fixture.h"

#include <gtest/gtest.h>

#include "input/events.h"
#include "input/mouse.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "screen/colors.h"
#include "screen/display.h"
#include "shell/startup.h"

namespace testing_support {

namespace {

// Boots the machine and hands the start-up the program's command line with these words.
void BootAndStart(const std::vector<std::string>& words, const platform::MachineSetup& setup,
                  const std::function<void(int, char**)>& startUp)
{
    platform::headless::Boot(setup);
    std::vector<std::string> storage = {"vrshell"};
    storage.insert(storage.end(), words.begin(), words.end());
    // These pointers refer to the strings in storage, so storage must not change from here on, and
    // they are valid only until this function returns.
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    // As in main, a null ends argv but is not counted: one word gives an argc of 2.
    argv.push_back(nullptr);
    startUp(static_cast<int>(storage.size()), argv.data());
}

}  // namespace

void StartShell(const std::vector<std::string>& words, const platform::MachineSetup& setup)
{
    BootAndStart(words, setup, shell::StartUp);
}

void StartDrawing(const platform::MachineSetup& setup)
{
    BootAndStart({}, setup, [](int argc, char** argv) {
        platform::InitRuntime(argc, argv);
        platform::InitConsole();
        screen::InitScreen();
        input::InitMouse();
        input::InitInput();
        screen::InitColors();
    });
}

int ExitCodeOf(const std::function<void()>& code)
{
    try {
        code();
    } catch (const platform::headless::ProgramEnded& end) {
        return end.Code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
}

}  // namespace testing_support
