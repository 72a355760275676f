// A Windows disk as `make disk SYSTEM=windows` assembles it, from the description the
// build was given and the Windows build's vrshell.exe, in a folder whose name has a
// blank: its PLAY.BAT, run by wine's cmd from another folder in a private tmux, shows
// the configured menu, branches on the launcher's ERRORLEVEL, and runs no launcher
// but the one beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <sys/wait.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "tests/e2e/support/tmux_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BytesOf;
using testing_support::PrintTo;

// Wine under load starts and ends its processes slowly.
constexpr std::chrono::seconds WineDeadline{90};

// The configured texts are code page 437; the pane shows UTF-8.
std::string Shown(std::string_view cp437) { return platform::ConsoleText(cp437, true); }

// The Windows name of a file here, as wine's drive Z: shows the root folder.
std::string WindowsPath(const fs::path& path)
{
    std::string name = "Z:" + path.string();
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

struct DiskCase {
    const char* Name;
    std::string Arguments;          // after PLAY.BAT on cmd's line
    bool LauncherRemoved;           // from the disk before it starts
    std::vector<std::string> Keys;  // typed once the menu shows; none: no menu
    std::string Said;               // what the batch file says, if anything
    int ExitCode;
};

class WindowsDisk : public ::testing::TestWithParam<DiskCase> {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(Scratch.Path.empty());
        ASSERT_TRUE(fs::exists(VRSHELL_WINDOWS_EXE)) << VRSHELL_WINDOWS_EXE;
        const std::string command = e2e::ShellQuoted(DISK_DESCRIPTION_TOOL) + " assemble-windows " +
                                    e2e::ShellQuoted(VRSHELL_DISK_DESCRIPTION) + " " +
                                    e2e::ShellQuoted(VRSHELL_WINDOWS_EXE) + " " + e2e::ShellQuoted(Disk.string()) +
                                    " >" + e2e::ShellQuoted((Scratch.Path / "log").string()) + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << BytesOf(Scratch.Path / "log");
        // Where the repository's play.bat would look: the disk's must not.
        fs::create_directories(Scratch.Path / "build" / "windows");
        fs::create_symlink(VRSHELL_WINDOWS_EXE, Scratch.Path / "build" / "windows" / "vrshell.exe");
    }

    // Wine puts the terminal into raw mode only as the program sets the console's
    // input mode, which may be after the first frame shows; keys typed before then
    // would reach it through the terminal's line discipline.
    bool PaneIsRaw()
    {
        std::string tty = e2e::RunTmux(Tmux, {"display-message", "-p", "#{pane_tty}"}).Output;
        if (!tty.empty() && tty.back() == '\n') tty.pop_back();
        const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        termios modes{};
        const bool raw = tcgetattr(fd, &modes) == 0 && (modes.c_iflag & ICRNL) == 0 && (modes.c_lflag & ICANON) == 0;
        close(fd);
        return raw;
    }

    // The game's name, the items' titles and the Run entry on their rows.
    bool MenuShown()
    {
        const testing_support::MenuLayout& layout = testing_support::DiskLayout();
        bool shown = e2e::PaneRow(Tmux, 2).find(Shown(shell::DiskProgram)) != std::string::npos &&
                     e2e::PaneRow(Tmux, layout.EntryRows[static_cast<std::size_t>(layout.ItemCount)])
                             .find(Shown(testing_support::RunEntryText())) != std::string::npos;
        for (int item = 1; item <= layout.ItemCount; ++item)
            shown = shown && e2e::PaneRow(Tmux, layout.EntryRows[static_cast<std::size_t>(item - 1)])
                                     .find(Shown(testing_support::DiskItem(item).Title)) != std::string::npos;
        return shown && PaneIsRaw();
    }

    testing_support::ScratchDirectory Scratch{"vrshell-wine-disk"};
    fs::path Disk = Scratch.Path / "GAME DISK";
    e2e::TmuxServer Tmux;
};

TEST_P(WindowsDisk, PlayBatRunsItsOwnLauncherAndBranchesOnErrorlevel)
{
    const DiskCase& c = GetParam();
    if (c.LauncherRemoved) fs::remove(Disk / "vrshell.exe");
    e2e::TmuxOptions options;
    options.Command = "WINEPREFIX=" + e2e::ShellQuoted(VRSHELL_WINEPREFIX) + " " + e2e::ShellQuoted(VRSHELL_WINE_RUN) +
                      " cmd /c " + e2e::ShellQuoted(WindowsPath(Disk / "PLAY.BAT")) + " " + c.Arguments +
                      "; echo EXIT=$?; exec sleep 3600";
    options.WorkingDirectory = Scratch.Path.string();
    ASSERT_TRUE(e2e::StartTmux(Tmux, options));
    if (!c.Keys.empty()) {
        ASSERT_TRUE(e2e::WaitForPane(
            Tmux, [&](const std::string&) { return MenuShown(); }, WineDeadline))
            << e2e::CapturePane(Tmux);
        for (const std::string& key : c.Keys) e2e::SendKeys(Tmux, {key});
    }
    ASSERT_TRUE(e2e::WaitForPane(
        Tmux, [&](const std::string&) { return e2e::CaptureHistory(Tmux).find("EXIT=") != std::string::npos; },
        WineDeadline))
        << e2e::CapturePane(Tmux);
    const std::string history = e2e::CaptureHistory(Tmux);
    EXPECT_NE(history.find("EXIT=" + std::to_string(c.ExitCode) + "\n"), std::string::npos) << history;
    if (!c.Said.empty()) {
        EXPECT_NE(history.find(c.Said), std::string::npos) << history;
    }
    if (c.Keys != std::vector<std::string>{"Enter"}) {
        EXPECT_EQ(history.find("would start now"), std::string::npos) << history;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsDisk,
    ::testing::Values(DiskCase{"RunStartsTheGame", "", false, {"Enter"}, "The game would start now.", 0},
                      DiskCase{"ExitEnds", "", false, {"Escape"}, "", 0},
                      DiskCase{"ArgumentsGoToTheLauncher", "/VER", false, {}, Shown(testing_support::VersionLine()), 0},
                      // Without a console to show the screen on, the launcher ends with 254.
                      DiskCase{"AFailureIsReported",
                               "< /dev/null",
                               false,
                               {},
                               "play.bat: the launcher stopped on an internal failure (exit code 254).",
                               254},
                      DiskCase{"WithoutItsLauncherNoneRuns",
                               "",
                               true,
                               {},
                               "play.bat: this disk's launcher "
                               "vrshell.exe is missing.",
                               127}),
    testing_support::CaseName());

}  // namespace
