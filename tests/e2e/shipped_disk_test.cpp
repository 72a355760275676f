// A disk assembled from the description the program was built with, as `make disk`
// assembles it, then started through its own start script from elsewhere: the
// script finds the launcher beside it, and the launcher its texts.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/tmux_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BytesOf;
using testing_support::CentredColumn;
using testing_support::DiskLayout;

// The step of `make disk` after the build, with what it printed kept in the log.
int Assemble(const fs::path& folder, const fs::path& log)
{
    const std::string command = e2e::ShellQuoted(DISK_DESCRIPTION_TOOL) + " assemble " +
                                e2e::ShellQuoted(VRSHELL_DISK_DESCRIPTION) + " " + e2e::ShellQuoted(VRSHELL_BINARY) +
                                " " + e2e::ShellQuoted(folder.string()) + " >" + e2e::ShellQuoted(log.string()) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CellsFrom(e2e::PtySession& session, int row, int column, std::size_t count)
{
    std::string glyphs;
    for (std::size_t i = 0; i < count; ++i) glyphs += e2e::CellAt(session, row, column + static_cast<int>(i)).Glyph;
    return glyphs;
}

TEST(ShippedDisk, StartsFromItsOwnFolderWithTheConfiguredMenu)
{
    testing_support::ScratchDirectory scratch("vrshell-shipped");
    ASSERT_FALSE(scratch.Path.empty());
    const fs::path folder = scratch.Path / "disk1";
    ASSERT_EQ(Assemble(folder, scratch.Path / "log"), 0) << BytesOf(scratch.Path / "log");
    EXPECT_TRUE(fs::exists(folder / "vrshell"));
    for (int item = 1; item <= testing_support::DiskItemCount(); ++item) {
        const std::string file(testing_support::DiskItem(item).File);
        if (file != "!") {
            EXPECT_TRUE(fs::exists(folder / file)) << file;
        }
    }

    e2e::SessionOptions options;
    options.Program = "/bin/sh";
    options.Args = {(folder / "play.sh").string()};
    options.WorkingDirectory = "/";
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, options));
    // The game's name and the items' titles where the menu centres them.
    EXPECT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) {
        const std::string program(shell::DiskProgram);
        bool shown = CellsFrom(s, 2, CentredColumn(program), program.size()) == program &&
                     e2e::ScreenContains(s, testing_support::RunEntryText());
        for (int item = 1; item <= DiskLayout().ItemCount; ++item) {
            const std::string title(testing_support::DiskItem(item).Title);
            const int row = DiskLayout().EntryRows[static_cast<std::size_t>(item - 1)];
            shown = shown && CellsFrom(s, row, CentredColumn(title), title.size()) == title;
        }
        return shown;
    })) << e2e::ScreenText(session);

    e2e::Send(session, "\r");
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), 0);
    EXPECT_TRUE(e2e::ScreenContains(session, "The game would start now.")) << e2e::ScreenText(session);
}

}  // namespace
