#pragma once
// GNU screen's server outlives a client that is killed or fails: a test that runs
// screen gives it a socket folder of its own through SCREENDIR, and this record ends
// every server with a socket there when it goes, however the test ends.
//
//     testing_support::ScratchDirectory dir;
//     testing_support::ScreenServers screens(dir.Path / "sockets");
//     options.Environment = {"SCREENDIR=" + screens.SocketFolder.string()};

#include <filesystem>

namespace testing_support {

struct ScreenServers {
    // Makes the folder, private to the user as screen requires; the test fails when
    // it cannot.
    explicit ScreenServers(std::filesystem::path socketFolder);
    ~ScreenServers();
    ScreenServers(const ScreenServers&) = delete;
    ScreenServers& operator=(const ScreenServers&) = delete;

    std::filesystem::path SocketFolder;
};

}  // namespace testing_support
