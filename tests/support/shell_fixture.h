#pragma once
// Starting the shell on the headless machine, the way the program does, or only the
// modules that the drawing code stands on.

#include <functional>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/headless/headless_host.h"

namespace testing_support {

// Boots the machine and runs start-up steps 1 to 8 with the given command-line words.
void StartShell(const std::vector<std::string>& words = {},
                const platform::MachineSetup& setup = platform::MachineSetup{});

// Boots the machine and starts what screens are drawn with, without the shell: the
// run-time, the console driver, the screen, the mouse, the event wait and the colours.
void StartDrawing(const platform::MachineSetup& setup = platform::MachineSetup{});

// Runs the code until the program ends and returns the exit code; fails the test
// when the code returns without ending the program.
int ExitCodeOf(const std::function<void()>& code);

}  // namespace testing_support
