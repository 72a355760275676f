#include "tests/windows/e2e/wine_pane.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "tests/support/file_bytes.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;
using testing_support::BytesOf;

// Starts of the program that wine may end before it runs.
constexpr int StartAttempts = 3;
// The tmux channel the pane's command waits on until its output is recorded.
constexpr std::string_view OutputGate = "vrshell-pane-output";

// The characters a terminal would show of the bytes: control sequences (CSI, OSC,
// character set choices) and control characters left out.
std::string PrintedText(const std::string& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c != 0x1b) {
            if (c >= 0x20 && c != 0x7f) text += static_cast<char>(c);
            continue;
        }
        if (++i >= bytes.size()) break;
        if (bytes[i] == '[') {
            while (++i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e)) {
            }
        } else if (bytes[i] == ']') {
            while (++i < bytes.size() && bytes[i] != '\a' && !(bytes[i] == '\x1b' && i + 1 < bytes.size())) {
            }
            if (i < bytes.size() && bytes[i] == '\x1b') ++i;
        } else {
            while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2f) ++i;
        }
    }
    return text;
}

// 1 is also the menu's Run. The program itself ends with 1 only once a key chose Run
// on a screen it showed, so a start never ran only when it ended with 1 before any
// key was sent, said nothing on standard error, and the console never got a character
// of a screen from it.
bool NeverRan(TmuxServer& tmux, const fs::path& errors)
{
    std::string history = CaptureHistory(tmux);
    if (history.find("EXIT=1\n") == std::string::npos || !BytesOf(errors).empty()) return false;
    std::string printed = PrintedText(BytesOf(PaneOutputFile(tmux)));
    for (std::string_view own : {"BEFORE-VRSHELL", "EXIT=1"})
        if (size_t at = printed.find(own); at != std::string::npos) printed.erase(at, own.size());
    return printed.find_first_not_of(" \r\n") == std::string::npos;
}

}  // namespace

std::string WindowsPath(const fs::path& path)
{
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
    RunTmux(tmux, {"wait-for", "-S", std::string(OutputGate)});
    return true;
}

bool Ended(TmuxServer& tmux) { return CaptureHistory(tmux).find("EXIT=") != std::string::npos; }

bool WaitForFirstScreen(TmuxServer& tmux, const TmuxOptions& launched, const fs::path& errors,
                        const std::function<bool(const std::string& pane)>& shown)
{
    for (int start = 1;; ++start) {
        if (WaitForPane(
                tmux, [&](const std::string& pane) { return shown(pane) || Ended(tmux); }, WineDeadline) &&
            !Ended(tmux))
            return true;
        if (!Ended(tmux) || !NeverRan(tmux, errors) || start == StartAttempts) return false;
        std::cout << "wine ended start " << start << " of the program with 1 before it ran, the console wrote:\n"
                  << Visible(BytesOf(PaneOutputFile(tmux))) << "(end); starting it again\n";
        if (!Launch(tmux, launched)) return false;
    }
}

}  // namespace e2e
