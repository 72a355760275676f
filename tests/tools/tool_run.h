#pragma once
// Build tools and scripts run as a publisher runs them, in a folder of the test's
// own: what they print and how they end.

#include <filesystem>
#include <string>
#include <vector>

namespace tools_testing {

void WriteFile(const std::filesystem::path& path, const std::string& bytes, bool executable = false);

struct RunResult {
    int ExitCode = -1;  // -1 when the program did not end normally
    std::string Out, Err;
};

// Runs the program in the folder with these "NAME=value" settings added to the
// environment, and waits for it to end. Its output goes through files in `output`,
// so a chatty program cannot block on a full pipe.
RunResult Run(const std::vector<std::string>& command, const std::filesystem::path& folder,
              const std::filesystem::path& output, const std::vector<std::string>& environment = {});

}  // namespace tools_testing
