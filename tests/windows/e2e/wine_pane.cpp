/*
 * Builds shell command lines that run Windows programs under wine, starts them in a private tmux
 * pane and watches that pane. Launch holds the command at a tmux channel until the pane's output
 * is being recorded. The waiting side then recognises the end of a run by the EXIT= text that
 * BatchCommand appends.
 */
#include "tests/windows/e2e/wine_pane.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace e2e {

namespace {

namespace fs = std::filesystem;

// The tmux channel the pane's command waits on until its output is recorded.
constexpr std::string_view OutputGate = "vrshell-pane-output";

}  // namespace

std::string WindowsPath(const fs::path& path)
{
    // An absolute path is expected: /tmp/GAME DISK becomes Z:\tmp\GAME DISK.
    std::string name = "Z:" + path.string();
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

std::string WineCommand(const std::string& program)
{
    return "WINEPREFIX=" + ShellQuoted(VRSHELL_WINEPREFIX) + " " + ShellQuoted(VRSHELL_WINE_RUN) + " " + program;
}

std::string BatchCommand(const fs::path& batch, const std::string& arguments)
{
    return WineCommand("cmd /c " + ShellQuoted(WindowsPath(batch)) + " " + arguments) + std::string(ShowExitCode);
}

bool PaneIsRaw(TmuxServer& tmux)
{
    std::string tty = RunTmux(tmux, {"display-message", "-p", "#{pane_tty}"}).Output;
    if (!tty.empty() && tty.back() == '\n') tty.pop_back();
    // O_NOCTTY keeps the pane's terminal from becoming the test's own controlling terminal.
    int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios modes{};
    bool raw = tcgetattr(fd, &modes) == 0 && (modes.c_iflag & ICRNL) == 0 && (modes.c_lflag & ICANON) == 0;
    close(fd);
    return raw;
}

std::string Visible(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 0x20 && c != '\n') {
            // An escape takes four characters and the terminating null, as \x1b for ESC.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

fs::path PaneOutputFile(const TmuxServer& tmux) { return fs::path(tmux.Directory) / "pane-output"; }

bool Launch(TmuxServer& tmux, const TmuxOptions& options)
{
    TmuxOptions gated = options;
    gated.Command = "tmux wait-for " + std::string(OutputGate) + "; " + options.Command;
    if (!StartTmux(tmux, gated)) return false;
    RunTmux(tmux, {"pipe-pane", "cat >> " + ShellQuoted(PaneOutputFile(tmux).string())});
    // tmux remembers a signal sent before anyone waits, so a pane slow to reach its wait-for still
    // gets through.
    RunTmux(tmux, {"wait-for", "-S", std::string(OutputGate)});
    return true;
}

bool Ended(TmuxServer& tmux) { return CaptureHistory(tmux).find("EXIT=") != std::string::npos; }

bool WaitForFirstScreen(TmuxServer& tmux, const std::function<bool(const std::string& pane)>& shown)
{
    // Ended also stops the wait, so an early exit does not use up WineDeadline; the second check
    // turns that case into false.
    return WaitForPane(
               tmux, [&](const std::string& pane) { return shown(pane) || Ended(tmux); }, WineDeadline) &&
           !Ended(tmux);
}

}  // namespace e2e
