#pragma once
// A private tmux server with one window, driven from outside as a user's tmux would
// be: keys go in with send-keys, the screen comes back with capture-pane. The server
// has its own socket name, so it never touches a tmux the person running the tests
// uses, and it is killed when the record is destroyed.
//
//     e2e::TmuxServer tmux;
//     e2e::TmuxOptions options;
//     options.Command = "'/path/vrshell'; echo EXIT=$?";
//     ASSERT_TRUE(e2e::StartTmux(tmux, options));
//     ASSERT_TRUE(e2e::WaitForPaneText(tmux, "Run"));
//     e2e::SendKeys(tmux, {"Enter"});
//     ASSERT_TRUE(e2e::WaitForPaneDead(tmux));
//     EXPECT_NE(e2e::CaptureHistory(tmux).find("EXIT=1"), std::string::npos);
//
// The window keeps its pane after the command ends (remain-on-exit), so that the
// screen it left can still be read.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct TmuxOptions {
    std::string Command;           // run by /bin/sh -c in the window's pane
    std::string WorkingDirectory;  // empty: the test's own
    int Rows = 25;
    int Columns = 80;
    std::string Term = "tmux-256color";  // TERM inside the pane
    std::string Locale = "C.UTF-8";
};

struct TmuxServer {
    TmuxServer() = default;
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;
    ~TmuxServer();

    std::string Socket;     // the -L name
    std::string Directory;  // holds the server's configuration file
    std::string Locale;
    bool Running = false;
};

struct TmuxResult {
    int Status = -1;  // tmux's exit code, -1 when it did not run or end normally
    std::string Output;
};

bool TmuxInstalled();
// Starts the server with its one window; false (with the reason on stderr) on failure.
bool StartTmux(TmuxServer& server, const TmuxOptions& options);
// One tmux command against the server, e.g. {"display-message", "-p", "#{pane_pid}"}.
TmuxResult RunTmux(TmuxServer& server, const std::vector<std::string>& args);

// Key names as send-keys takes them ("Up", "Enter", "Escape", "C-c").
void SendKeys(TmuxServer& server, const std::vector<std::string>& keys);
// The pane's visible rows, one per line; with escapes, colours as SGR sequences.
std::string CapturePane(TmuxServer& server, bool escapes = false);
// The pane's history and visible rows.
std::string CaptureHistory(TmuxServer& server);
// One visible row (1-based) of the pane, without escapes.
std::string PaneRow(TmuxServer& server, int row);

bool WaitForPane(TmuxServer& server, const std::function<bool(const std::string& pane)>& condition,
                 std::chrono::milliseconds deadline = std::chrono::seconds(20));
bool WaitForPaneText(TmuxServer& server, std::string_view text,
                     std::chrono::milliseconds deadline = std::chrono::seconds(20));
// True once the pane's command has ended. tmux 3.3a does not always learn the exit
// status of a pane whose terminal closed first (#{pane_dead_status} stays empty), so
// tests have the pane's shell print the code instead.
bool WaitForPaneDead(TmuxServer& server, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The tmux command line (program and words) that attaches a client to the server,
// for running it in a pseudo-terminal.
std::vector<std::string> AttachCommand(const TmuxServer& server);

// Ends the server and its window; safe to call more than once.
void KillTmux(TmuxServer& server);

// A word quoted for /bin/sh.
std::string ShellQuoted(std::string_view word);

}  // namespace e2e
