// A Windows disk as `make disk SYSTEM=windows` assembles it, from the description the
// build was given and the Windows build's vrshell.exe, in a folder whose name has a
// blank: its PLAY.BAT, run by wine's cmd from another folder in a private tmux, shows
// the configured menu, branches on the launcher's ERRORLEVEL, and runs no launcher
// but the one beside it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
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
#include "tests/windows/e2e/wine_pane.h"

namespace {

namespace fs = std::filesystem;
using e2e::WineDeadline;
using testing_support::BytesOf;
using testing_support::PrintTo;

// The configured texts are code page 437; the pane shows UTF-8.
std::string Shown(std::string_view cp437) { return platform::ConsoleText(cp437, true); }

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
        return shown && e2e::PaneIsRaw(Tmux);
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
    options.Command = e2e::BatchCommand(Disk / "PLAY.BAT", c.Arguments);
    options.WorkingDirectory = Scratch.Path.string();
    ASSERT_TRUE(e2e::Launch(Tmux, options));
    if (!c.Keys.empty()) {
        ASSERT_TRUE(e2e::WaitForFirstScreen(Tmux, [&](const std::string&) { return MenuShown(); }))
            << e2e::CapturePane(Tmux);
        for (const std::string& key : c.Keys) e2e::SendKeys(Tmux, {key});
    }
    ASSERT_TRUE(e2e::WaitForPane(
        Tmux, [&](const std::string&) { return e2e::Ended(Tmux); }, WineDeadline))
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
