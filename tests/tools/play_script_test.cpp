// The sample disk's start script, run with a stand-in launcher that reports where it
// was found and ends with a chosen code: which launcher the script starts, and what
// it does with each code the launcher gives; and the script that a disk assembled
// from it ships, which starts the disk's own launcher or none.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PrintTo;
using testing_support::ScratchDirectory;
using tools_testing::RunResult;
using tools_testing::WriteFile;

// The script in scratch/disk/, run from the scratch folder with a PATH that holds
// only the stand-ins' folder and what the script itself needs.
class PlayScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Scratch.Path / "disk");
        fs::copy_file(VRSHELL_SOURCE_DIR "/disk/play.sh", Scratch.Path / "disk" / "play.sh");
        fs::create_directories(Scratch.Path / "tools");
        fs::create_symlink("/usr/bin/dirname", Scratch.Path / "tools" / "dirname");
    }

    // A launcher that names its place, shows its working directory and arguments, and
    // ends with the code in LAUNCHER_CODE.
    void PlaceLauncher(const std::string& where)
    {
        WriteFile(Scratch.Path / where / "vrshell",
                  "#!/bin/sh\necho \"launcher in " + where + " run in $(pwd) with $*\"\nexit \"$LAUNCHER_CODE\"\n",
                  true);
    }

    RunResult Play(int launcherCode, const std::vector<std::string>& args = {})
    {
        std::vector<std::string> command = {"/bin/sh", (Scratch.Path / "disk" / "play.sh").string()};
        command.insert(command.end(), args.begin(), args.end());
        return tools_testing::Run(command, Scratch.Path, Scratch.Path / "run",
                                  {"PATH=" + (Scratch.Path / "tools").string() + ":" + (Scratch.Path / "bin").string(),
                                   "LAUNCHER_CODE=" + std::to_string(launcherCode)});
    }

    ScratchDirectory Scratch{"vrshell-tools"};
};

struct LauncherPlaces {
    const char* Name;
    std::vector<std::string> Places;  // folders of the scratch folder that hold a launcher
    std::string Started;              // the one the script starts
};

class FindingTheLauncher : public PlayScript, public ::testing::WithParamInterface<LauncherPlaces> {};

TEST_P(FindingTheLauncher, PrefersTheDiskThenTheRepositoryThenThePath)
{
    const LauncherPlaces& c = GetParam();
    for (const std::string& place : c.Places) PlaceLauncher(place);
    RunResult result = Play(0, {"/NOMOUSE"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out,
              "launcher in " + c.Started + " run in " + (Scratch.Path / "disk").string() + " with /NOMOUSE\n");
    EXPECT_EQ(result.Err, "");
}

INSTANTIATE_TEST_SUITE_P(Places, FindingTheLauncher,
                         ::testing::Values(LauncherPlaces{"BesideTheScript", {"disk", "build", "bin"}, "disk"},
                                           LauncherPlaces{"RepositoryBuild", {"build", "bin"}, "build"},
                                           LauncherPlaces{"Installed", {"bin"}, "bin"}),
                         testing_support::CaseName());

TEST_F(PlayScript, WithoutALauncherSaysSoAndEndsWith127)
{
    RunResult result = Play(0);
    EXPECT_EQ(result.ExitCode, 127);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err,
              "play.sh: no vrshell beside this script, in ../build or on PATH; build it with 'make build'.\n");
}

// The start script of a disk that `make disk` assembled from the sample's description
// and script, with launchers of other games in ../build and on PATH, as on a machine
// where vrshell is installed: the disk runs its own launcher or none.
class ShippedPlayScript : public PlayScript {
protected:
    void SetUp() override
    {
        PlayScript::SetUp();
        PlaceLauncher("disk");
        RunResult assembled =
            tools_testing::Run({DISK_DESCRIPTION_TOOL, "assemble", VRSHELL_SOURCE_DIR "/disk/disk.txt",
                                (Scratch.Path / "disk" / "vrshell").string(), (Scratch.Path / "disk").string()},
                               Scratch.Path, Scratch.Path / "assemble");
        ASSERT_EQ(assembled.ExitCode, 0) << assembled.Err;
        PlaceLauncher("build");
        PlaceLauncher("bin");
    }
};

struct ShippedLauncher {
    const char* Name;
    std::function<void(const fs::path& launcher)> Change;
    int ExitCode;
    std::string Out, Err;
};

class ShippedLaunchers : public ShippedPlayScript, public ::testing::WithParamInterface<ShippedLauncher> {};

TEST_P(ShippedLaunchers, OnlyTheOneBesideTheScriptRuns)
{
    const ShippedLauncher& c = GetParam();
    c.Change(Scratch.Path / "disk" / "vrshell");
    RunResult result = Play(0, {"/NOMOUSE"});
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    std::string out = c.Out;
    if (!out.empty()) out.replace(out.find("DISK"), 4, (Scratch.Path / "disk").string());
    EXPECT_EQ(result.Out, out);
    EXPECT_EQ(result.Err, c.Err);
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, ShippedLaunchers,
    ::testing::Values(ShippedLauncher{"Beside", [](const fs::path&) {}, 0,
                                      "launcher in disk run in DISK with /NOMOUSE\n", ""},
                      ShippedLauncher{"Missing", [](const fs::path& launcher) { fs::remove(launcher); }, 127, "",
                                      "play.sh: this disk's launcher vrshell is missing.\n"},
                      ShippedLauncher{"ALinkToNothing",
                                      [](const fs::path& launcher) {
                                          fs::remove(launcher);
                                          fs::create_symlink("gone", launcher);
                                      },
                                      127, "", "play.sh: this disk's launcher vrshell is missing.\n"},
                      ShippedLauncher{"NotExecutable",
                                      [](const fs::path& launcher) {
                                          fs::permissions(launcher, fs::perms::owner_read | fs::perms::owner_write);
                                      },
                                      127, "", "play.sh: this disk's launcher vrshell is not executable.\n"},
                      ShippedLauncher{"AFolder",
                                      [](const fs::path& launcher) {
                                          fs::remove(launcher);
                                          fs::create_directories(launcher);
                                      },
                                      127, "", "play.sh: this disk's launcher vrshell is not executable.\n"}),
    testing_support::CaseName());

struct LauncherAnswer {
    const char* Name;
    int LauncherCode;
    int ScriptCode;
    std::string Out, Err;  // what the script adds to the launcher's line
};

class ActingOnTheCode : public PlayScript, public ::testing::WithParamInterface<LauncherAnswer> {};

TEST_P(ActingOnTheCode, StartsTheGameOrReportsAndEnds)
{
    const LauncherAnswer& c = GetParam();
    PlaceLauncher("disk");
    RunResult result = Play(c.LauncherCode);
    EXPECT_EQ(result.ExitCode, c.ScriptCode);
    EXPECT_EQ(result.Out, "launcher in disk run in " + (Scratch.Path / "disk").string() + " with \n" + c.Out);
    EXPECT_EQ(result.Err, c.Err);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ActingOnTheCode,
    ::testing::Values(
        LauncherAnswer{"Exit", 0, 0, "", ""}, LauncherAnswer{"Run", 1, 0, "The game would start now.\n", ""},
        LauncherAnswer{"FirstItemWithoutFile", 2, 0,
                       "play.sh: the launcher chose instruction item 1 (exit code 2); this disk has nothing to run "
                       "for it.\n",
                       ""},
        LauncherAnswer{"SecondItemWithoutFile", 3, 0,
                       "play.sh: the launcher chose instruction item 2 (exit code 3); this disk has nothing to run "
                       "for it.\n",
                       ""},
        LauncherAnswer{"InternalFailure", 254, 254, "",
                       "play.sh: the launcher stopped on an internal failure (exit code 254).\n"},
        LauncherAnswer{"Interrupted", 255, 255, "", "play.sh: the launcher was interrupted (exit code 255).\n"}),
    testing_support::CaseName());

}  // namespace
