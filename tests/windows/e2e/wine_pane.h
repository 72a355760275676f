#pragma once
// A Windows program run by wine in a private tmux pane, as the wine tests start it:
// the command line, the pane's terminal modes, and the first screen.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/e2e/support/tmux_session.h"

namespace e2e {

// Wine under load starts and ends its processes slowly.
constexpr std::chrono::seconds WineDeadline{90};
// After the program on the pane's command line: its exit code, and a pane that stays
// for the test to read.
constexpr std::string_view ShowExitCode = "; echo EXIT=$?; exec sleep 3600";

// The Windows name of a file here, as wine's drive Z: shows the root folder.
std::string WindowsPath(const std::filesystem::path& path);
// The shell's words that run the program (a Windows program and its arguments, quoted
// as the shell needs them) under wine in the tests' prefix.
std::string WineCommand(const std::string& program);
// The words that run a batch file with wine's cmd, then show its exit code.
std::string BatchCommand(const std::filesystem::path& batch, const std::string& arguments);

// Wine puts the terminal into raw mode only as the program sets the console's input
// mode, which may be after the first frame shows; keys typed before then would reach
// it through the terminal's line discipline, Enter as a line feed (Ctrl+Enter).
bool PaneIsRaw(TmuxServer& tmux);

// Bytes as a failure message shows them: control characters other than the line end
// made visible.
std::string Visible(const std::string& bytes);

// Where everything the console writes to the pane goes too.
std::filesystem::path PaneOutputFile(const TmuxServer& tmux);
// Starts the options' command in the pane once everything the console writes to the
// pane goes to PaneOutputFile too, so that nothing the program showed is missed,
// however briefly it showed.
bool Launch(TmuxServer& tmux, const TmuxOptions& options);
// Whether the pane's command has shown the program's exit code.
bool Ended(TmuxServer& tmux);
// Waits for the first screen, before any key, of what Launch started: false once the
// program has ended without showing it.
bool WaitForFirstScreen(TmuxServer& tmux, const std::function<bool(const std::string& pane)>& shown);

}  // namespace e2e
