/*
 * Writes the small files a test needs and runs a program in a forked child, with stdout and stderr
 * sent to files that are read back once the child has ended.
 */
#include "tests/tools/tool_run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/file_bytes.h"

namespace tools_testing {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes, bool executable)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // anything runs it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (executable) fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

RunResult Run(const std::vector<std::string>& command, const fs::path& folder, const fs::path& output,
              const std::vector<std::string>& environment)
{
    fs::create_directories(output);
    const fs::path out = output / "stdout", err = output / "stderr";
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    RunResult result;
    const pid_t child = fork();
    if (child == 0) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The output files are opened before chdir, so a relative output path is resolved against
        // the caller's folder, but a relative argv[0] against the new one. A failure here ends as
        // 126, a failed execv as 127.
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A child killed by a signal, like a failed fork, leaves ExitCode at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    result.Out = testing_support::BytesOf(out);
    result.Err = testing_support::BytesOf(err);
    return result;
}

}  // namespace tools_testing
