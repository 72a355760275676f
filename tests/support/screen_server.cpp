#include "tests/support/screen_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// A server that has ended but is not yet reaped by its new parent counts as gone.
bool Running(pid_t pid)
{
    if (kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    stat >> pidField >> name >> state;
    return state != "Z";
}

// Each socket is named after the pid of its server: "PID.session".
std::vector<pid_t> ServersIn(const std::filesystem::path& folder)
{
    std::vector<pid_t> servers;
    std::error_code ignored;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, ignored)) {
        auto pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid > 0) servers.push_back(pid);
    }
    return servers;
}

// Asked to end first; one that has not after a generous while is killed.
void End(pid_t server)
{
    kill(server, SIGTERM);
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (Running(server) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Running(server)) kill(server, SIGKILL);
}

}  // namespace

ScreenServers::ScreenServers(std::filesystem::path socketFolder) : SocketFolder(std::move(socketFolder))
{
    if (mkdir(SocketFolder.c_str(), 0700) != 0) ADD_FAILURE() << "cannot make " << SocketFolder;
}

ScreenServers::~ScreenServers()
{
    for (pid_t server : ServersIn(SocketFolder)) End(server);
}

}  // namespace testing_support
