// The disk description tool on small descriptions, as the build runs it: a rule
// broken stops it with the file, the line and the rule and writes nothing; a good
// description becomes the constants; a disk folder is filled from what lies beside
// the description.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
using tools_testing::ReadFile;
using tools_testing::RunResult;
using tools_testing::WriteFile;

// A good description, one key a line in this order, for the cases to change.
const std::vector<std::string> GoodLines = {
    "program: Quiet Harbour",
    "publisher: Tidewater Press",
    "item: README.TXT Read Me First",
    "version: 1.0",
    "revision: 2",
    "credit: Written by the harbour crew.",
    "notice: Published by Tidewater Press.",
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The good description with line n (1-based) replaced; an empty replacement drops it.
std::string WithLine(int n, const std::string& line)
{
    std::vector<std::string> lines = GoodLines;
    if (line.empty())
        lines.erase(lines.begin() + (n - 1));
    else
        lines[static_cast<std::size_t>(n - 1)] = line;
    return Joined(lines);
}

std::string WithExtraLine(const std::string& line) { return Joined(GoodLines) + line + "\n"; }

class DiskDescription : public ::testing::Test {
protected:
    RunResult Header(const std::string& description)
    {
        WriteFile(Scratch.Path / "disk.txt", description);
        return tools_testing::Run({DISK_DESCRIPTION_TOOL, "header", "disk.txt", "out/disk_description.h"}, Scratch.Path,
                                  Scratch.Path / "run");
    }
    fs::path HeaderPath() const { return Scratch.Path / "out" / "disk_description.h"; }

    ScratchDirectory Scratch{"vrshell-tools"};
};

struct BrokenRule {
    const char* Name;
    std::string Description;
    std::string Message;  // what standard error shows, without the last line end
};

class BrokenRules : public DiskDescription, public ::testing::WithParamInterface<BrokenRule> {};

TEST_P(BrokenRules, StopWithTheFileTheLineAndTheRule)
{
    const BrokenRule& c = GetParam();
    RunResult result = Header(c.Description);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, c.Message + "\n");
    EXPECT_FALSE(fs::exists(HeaderPath()));
}

const std::string FortyOne(41, 'x');

// The item names the file, which is refused.
BrokenRule BadFile(const char* name, const std::string& file)
{
    return {name, WithLine(3, "item: " + file + " Read Me First"),
            "disk.txt:3: error: the item's file '" + file +
                "' is neither a DOS file name (at most 8 characters, a dot and at most 3 more: 12 in all) nor '!'"};
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenRules,
    ::testing::Values(
        BrokenRule{"NoItem", WithLine(3, ""), "disk.txt: error: no item: a disk has one or two items"},
        BrokenRule{"ThreeItems", WithExtraLine("item: ! Setup") + "item: ! Demo\n",
                   "disk.txt:9: error: a third item: a disk has one or two items"},
        BrokenRule{"ProgramTooLong", WithLine(1, "program: " + FortyOne),
                   "disk.txt:1: error: the program name is 41 characters long; at most 40 fit the menu"},
        BrokenRule{"PublisherTooLong", WithLine(2, "publisher: " + FortyOne),
                   "disk.txt:2: error: the publisher's name is 41 characters long; at most 40 fit the menu"},
        BrokenRule{"TitleTooLong", WithLine(3, "item: README.TXT " + FortyOne),
                   "disk.txt:3: error: the item's title is 41 characters long; at most 40 fit the menu"},
        BrokenRule{"RunEntryWiderThanTheBar", WithLine(1, "program: " + std::string(38, 'r')),
                   "disk.txt:1: error: the Run entry '<< Run " + std::string(38, 'r') +
                       " now! >>' is 53 characters long; the highlight bar (columns 15 to 66) holds 52, so the "
                       "program name can be at most 37 characters long"},
        BadFile("FileNameBaseTooLong", "INSTRUCTS.TXT"), BadFile("FileNameExtensionTooLong", "README.TEXT"),
        BadFile("FileNameWithTwoDots", "READ.ME.TXT"), BadFile("FileNameWithAPath", "DOCS/READ.TXT"),
        BadFile("FileNameEndingInADot", "README."), BadFile("FileNameWithAWildcard", "READ*.TXT"),
        BrokenRule{"EmptyProgram", WithLine(1, "program:"), "disk.txt:1: error: 'program' is empty"},
        BrokenRule{"EmptyNotice", WithLine(7, "notice:   "), "disk.txt:7: error: 'notice' is empty"},
        BrokenRule{"EmptyItem", WithLine(3, "item:"), "disk.txt:3: error: 'item' is empty"},
        BrokenRule{"ItemWithoutTitle", WithLine(3, "item: README.TXT"),
                   "disk.txt:3: error: the item has no title; write 'item: FILE Title'"},
        BrokenRule{"MissingKey", WithLine(5, ""), "disk.txt: error: no 'revision' line"},
        BrokenRule{"TabInATitle", WithLine(3, "item: README.TXT Read\tMe First"),
                   "disk.txt:3: error: the control character 0x09 is not allowed"},
        BrokenRule{"EscapeInAName", WithLine(1, "program: Quiet\x1b[31m Harbour"),
                   "disk.txt:1: error: the control character 0x1B is not allowed"},
        BrokenRule{"Delete", WithLine(6, "credit: Written\x7f by the harbour crew."),
                   "disk.txt:6: error: the control character 0x7F is not allowed"},
        BrokenRule{"LoneCarriageReturn", WithLine(2, "publisher: Tidewater\rPress"),
                   "disk.txt:2: error: the control character 0x0D is not allowed"},
        BrokenRule{"NotAscii", WithLine(2, "publisher: Tidewater Pre\xc3\x9f"),
                   "disk.txt:2: error: the byte 0xC3 is not printable ASCII"},
        BrokenRule{"UnknownKey", WithExtraLine("colour: blue"),
                   "disk.txt:8: error: unknown key 'colour' (the keys: program, publisher, item, version, revision, "
                   "credit, notice)"},
        BrokenRule{"KeyInCapitals", WithLine(1, "Program: Quiet Harbour"),
                   "disk.txt:1: error: unknown key 'Program' (the keys: program, publisher, item, version, revision, "
                   "credit, notice)\ndisk.txt: error: no 'program' line"},
        BrokenRule{"NoColon", WithExtraLine("just some words"), "disk.txt:8: error: expected 'key: value'"},
        BrokenRule{"KeyTwice", WithExtraLine("version: 2.0"),
                   "disk.txt:8: error: 'version' is given twice (first on line 4)"}),
    testing_support::CaseName());

TEST_F(DiskDescription, EveryBrokenLineIsReportedInOneRun)
{
    RunResult result = Header(WithLine(1, "program:") + "item: README.TXT " + FortyOne + "\nnonsense\n");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err,
              "disk.txt:1: error: 'program' is empty\n"
              "disk.txt:8: error: the item's title is 41 characters long; at most 40 fit the menu\n"
              "disk.txt:9: error: expected 'key: value'\n");
}

TEST_F(DiskDescription, AMissingFileStopsToo)
{
    RunResult result = tools_testing::Run({DISK_DESCRIPTION_TOOL, "header", "nothing.txt", "out.h"}, Scratch.Path,
                                          Scratch.Path / "run");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "nothing.txt: error: cannot be read\n");
}

// The widest names the menu holds, two items, comments, blank lines, CR LF line ends
// and characters that a C++ string must escape.
TEST_F(DiskDescription, AGoodDescriptionBecomesTheConstants)
{
    const std::string program(37, 'p'), title(40, 't');
    RunResult result = Header(
        "# a comment line: with a colon\r\n"
        "\r\n"
        "   # an indented comment\r\n"
        "program:    " +
        program +
        "   \r\n"
        "publisher:Back\\slash \"Quoted\" Press\r\n"
        "item: hints.txt   " +
        title +
        "\r\n"
        "item:  !  Set Up: Sound # and Joystick\r\n"
        "version: 1.0b\r\nrevision: 12\r\ncredit: By us.\r\nnotice: (c) them.\r\n");
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    const std::string header = ReadFile(HeaderPath());
    for (const std::string& constant : {
             "constexpr std::string_view DiskProgram = \"" + program + "\";",
             std::string("constexpr std::string_view DiskPublisher = \"Back\\\\slash \\\"Quoted\\\" Press\";"),
             std::string("constexpr std::string_view DiskVersion = \"1.0b\";"),
             std::string("constexpr std::string_view DiskRevision = \"12\";"),
             std::string("constexpr std::string_view DiskCredit = \"By us.\";"),
             std::string("constexpr std::string_view DiskNotice = \"(c) them.\";"),
             "constexpr DiskItem DiskItems[] = {\n    {\"hints.txt\", \"" + title +
                 "\"},\n    {\"!\", \"Set Up: Sound # and Joystick\"},\n};",
         })
        EXPECT_NE(header.find(constant), std::string::npos) << constant << "\n" << header;
}

TEST_F(DiskDescription, TheSampleDisksDescriptionIsGood)
{
    RunResult result = tools_testing::Run(
        {DISK_DESCRIPTION_TOOL, "header", VRSHELL_SOURCE_DIR "/disk/disk.txt", (Scratch.Path / "out.h").string()},
        Scratch.Path, Scratch.Path / "run");
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_NE(ReadFile(Scratch.Path / "out.h").find("DiskProgram = \"Vornhold Reach\";"), std::string::npos);
}

// A folder beside the description with the start script and a text in lower case.
class Assembling : public DiskDescription {
protected:
    void SetUp() override
    {
        WriteFile(Source / "disk.txt", WithExtraLine("item: ! Set Up"));
        WriteFile(Source / "play.sh", "#!/bin/sh\necho start\n", true);
        WriteFile(Source / "readme.txt", "Read me.\r\n");
        WriteFile(Scratch.Path / "built" / "vrshell", "launcher bytes", true);
    }

    RunResult Assemble(const fs::path& folder)
    {
        return tools_testing::Run({DISK_DESCRIPTION_TOOL, "assemble", (Source / "disk.txt").string(),
                                   (Scratch.Path / "built" / "vrshell").string(), folder.string()},
                                  Scratch.Path, Scratch.Path / "run");
    }

    fs::path Source = Scratch.Path / "source";
};

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Executable(const fs::path& path)
{
    return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

TEST_F(Assembling, PutsTheLauncherTheScriptAndTheTextsIntoANewFolder)
{
    const fs::path folder = Scratch.Path / "ship" / "disk1";
    RunResult result = Assemble(folder);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"README.TXT", "play.sh", "vrshell"}));
    EXPECT_EQ(ReadFile(folder / "vrshell"), "launcher bytes");
    EXPECT_EQ(ReadFile(folder / "play.sh"), "#!/bin/sh\necho start\n");
    EXPECT_EQ(ReadFile(folder / "README.TXT"), "Read me.\r\n");
    EXPECT_TRUE(Executable(folder / "vrshell"));
    EXPECT_TRUE(Executable(folder / "play.sh"));
    EXPECT_EQ(result.Out, "The disk is ready in " + folder.string() + ": vrshell play.sh README.TXT\n");
}

TEST_F(Assembling, ReplacesAnEarlierDiskAndMayShipIntoTheSourceFolder)
{
    const fs::path folder = Scratch.Path / "ship";
    WriteFile(folder / "vrshell", "an older launcher");
    ASSERT_EQ(Assemble(folder).ExitCode, 0);
    EXPECT_EQ(ReadFile(folder / "vrshell"), "launcher bytes");
    EXPECT_TRUE(Executable(folder / "vrshell"));

    RunResult result = Assemble(Source);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Names(Source), (std::vector<std::string>{"disk.txt", "play.sh", "readme.txt", "vrshell"}));
    EXPECT_EQ(ReadFile(Source / "vrshell"), "launcher bytes");
}

struct MissingFile {
    const char* Name;
    fs::path Removed;  // from the scratch folder
    std::string Message;
};

class MissingFiles : public Assembling, public ::testing::WithParamInterface<MissingFile> {};

// Nothing is copied then, so no half disk is left to ship.
TEST_P(MissingFiles, StopWithTheirNamesAndCopyNothing)
{
    const MissingFile& c = GetParam();
    fs::remove(Scratch.Path / c.Removed);
    const fs::path folder = Scratch.Path / "ship";
    RunResult result = Assemble(folder);
    EXPECT_EQ(result.ExitCode, 1);
    std::string message = c.Message;
    for (std::size_t at; (at = message.find("SCRATCH")) != std::string::npos;)
        message.replace(at, 7, Scratch.Path.string());
    EXPECT_EQ(result.Err, message + "\n");
    EXPECT_FALSE(fs::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingFiles,
    ::testing::Values(MissingFile{"Text", "source/readme.txt",
                                  "SCRATCH/source/disk.txt:3: error: the item's file README.TXT is not in "
                                  "SCRATCH/source"},
                      MissingFile{"StartScript", "source/play.sh",
                                  "SCRATCH/source/disk.txt: error: the start script play.sh is not beside the "
                                  "description in SCRATCH/source (copy the sample disk's and put your game's "
                                  "command in it)"},
                      MissingFile{"Launcher", "built/vrshell",
                                  "SCRATCH/source/disk.txt: error: the launcher SCRATCH/built/vrshell is missing; "
                                  "build it first"}),
    testing_support::CaseName());

TEST_F(Assembling, ADescriptionThatBreaksARuleShipsNothing)
{
    WriteFile(Source / "disk.txt", WithLine(1, "program:"));
    const fs::path folder = Scratch.Path / "ship";
    RunResult result = Assemble(folder);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, (Source / "disk.txt").string() + ":1: error: 'program' is empty\n");
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
