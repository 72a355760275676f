#include "tests/support/shell_fixture.h"

#include <gtest/gtest.h>

#include "shell/startup.h"

namespace testing_support {

void StartShell(const std::vector<std::string>& words, const platform::MachineSetup& setup)
{
    platform::headless::Boot(setup);
    std::vector<std::string> storage = {"vrshell"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    shell::StartUp(static_cast<int>(storage.size()), argv.data());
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
