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

#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BytesOf;
using testing_support::PrintTo;
using testing_support::ScratchDirectory;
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

// Puts a line end after each line, the last one too, so a caller can append further lines straight
// to the result. The line at index n - 1 of the list becomes line n of the file, which is the
// number the expected messages name.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The good description with line n (1-based) replaced; an empty replacement drops it.
std::string WithLine(int n, const std::string& line)
{
    // Works on a copy, so GoodLines stays whole for the other cases.
    std::vector<std::string> lines = GoodLines;
    if (line.empty())
        lines.erase(lines.begin() + (n - 1));
    else
        lines[static_cast<std::size_t>(n - 1)] = line;
    return Joined(lines);
}

std::string WithExtraLine(const std::string& line) { return Joined(GoodLines) + line + "\n"; }

// The base of the tests here. The tool runs as a process of its own, and a test sees its exit
// code, its two output streams and the files it leaves. GoogleTest builds a new fixture object for
// each test, so no test finds the files of another.
class DiskDescription : public ::testing::Test {
protected:
    // Writes the description and has the tool turn it into a header. It checks nothing itself: the
    // caller judges the result, as some descriptions are meant to fail.
    RunResult Header(const std::string& description)
    {
        WriteFile(Scratch.Path / "disk.txt", description);
        // The names are relative to the scratch folder the tool runs in, so messages begin with
        // plain 'disk.txt' and the expected texts can be written out as constants.
        return tools_testing::Run({DISK_DESCRIPTION_TOOL, "header", "disk.txt", "out/disk_description.h"}, Scratch.Path,
                                  Scratch.Path / "run");
    }
    // Has to name the same file as the output argument in Header; otherwise the checks that no
    // header was written would look in the wrong place and pass without testing anything.
    fs::path HeaderPath() const { return Scratch.Path / "out" / "disk_description.h"; }

    ScratchDirectory Scratch{"vrshell-tools"};
};

// One description that breaks a rule, together with the complete complaint expected for it.
struct BrokenRule {
    const char* Name;
    std::string Description;
    std::string Message;  // what standard error shows, without the last line end
};

// Joins the fixture, for Header and the scratch folder, with the parameter interface that TEST_P
// needs for GetParam.
class BrokenRules : public DiskDescription, public ::testing::WithParamInterface<BrokenRule> {};

// Runs once for each entry of the table below. The checks are all EXPECT, so a wrong message does
// not hide a wrong exit code or a header that was written after all.
TEST_P(BrokenRules, StopWithTheFileTheLineAndTheRule)
{
    const BrokenRule& c = GetParam();
    RunResult result = Header(c.Description);
    EXPECT_EQ(result.ExitCode, 1);
    // Compares the whole of standard error, so a second complaint caused by the same mistake fails
    // the case just as a missing one does.
    EXPECT_EQ(result.Err, c.Message + "\n");
    EXPECT_FALSE(fs::exists(HeaderPath()));
}

// One character more than the 40 a name may have. The round brackets matter: with braces,
// std::string would take 41 and 'x' as two characters.
const std::string FortyOne(41, 'x');
const std::string TabInside = "a tab inside a key or a value is not allowed (around them it counts as a blank)";

// Repeats a text, not a single char as the std::string constructor does, because a letter such as
// é takes two bytes in UTF-8. A count of 0 gives an empty string.
std::string Times(int count, const std::string& text)
{
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
}

// The item names the file, which is refused.
BrokenRule BadFile(const char* name, const std::string& file)
{
    // The rest of the line is in order, so the file name is the only thing to complain about. A
    // blank ends the file name in an item, so a name with a blank in it cannot be tried this way.
    return {name, WithLine(3, "item: " + file + " Read Me First"),
            "disk.txt:3: error: the item's file '" + file +
                "' is neither a DOS file name (at most 8 characters, a dot and at most 3 more: 12 in all) nor '!'"};
}

// Columns count from 1: in 'program: Quiet' the key, colon and blank take 9 places and the word 5,
// so the character after it is in column 15. Lengths count characters, not bytes: 41 times é is 82
// bytes but reported as 41. The Run entry adds 7 characters before the name and 8 after it, so 38
// gives 53, one more than the 52 columns from 15 to 66. A rule about something absent, such as no
// item or no 'revision', has no line to name.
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
        BrokenRule{"TabInATitle", WithLine(3, "item: README.TXT Read\tMe First"), "disk.txt:3:22: error: " + TabInside},
        BrokenRule{"TabInAValue", WithLine(6, "credit:\tWritten\tby us."), "disk.txt:6:16: error: " + TabInside},
        BrokenRule{"TabInAKey", WithLine(1, "pro\tgram: Quiet Harbour"),
                   "disk.txt:1:4: error: " + TabInside + "\ndisk.txt: error: no 'program' line"},
        BrokenRule{"EscapeInAName", WithLine(1, "program: Quiet\x1b[31m Harbour"),
                   "disk.txt:1:15: error: the control character 0x1B is not allowed"},
        BrokenRule{"Delete", WithLine(6, "credit: Written\x7f by the harbour crew."),
                   "disk.txt:6:16: error: the control character 0x7F is not allowed"},
        BrokenRule{"LoneCarriageReturn", WithLine(2, "publisher: Tidewater\rPress"),
                   "disk.txt:2:21: error: the control character 0x0D is not allowed"},
        BrokenRule{"ControlCharacterOfTheLatinRange", WithLine(1, "program: Quiet\xc2\x9b Harbour"),
                   "disk.txt:1:15: error: the control character U+009B is not allowed"},
        BrokenRule{"NotUtf8", WithLine(2, "publisher: Tidewater Pre\xdf"),
                   "disk.txt:2:25: error: the byte 0xDF is not UTF-8; save the description as UTF-8"},
        BrokenRule{"Utf8CutShort", WithLine(1, "program: Quiet Harbou\xc3"),
                   "disk.txt:1:22: error: the byte 0xC3 is not UTF-8; save the description as UTF-8"},
        BrokenRule{"OverlongUtf8", WithLine(1, "program: Quiet \xc1\xa1"),
                   "disk.txt:1:16: error: the byte 0xC1 is not UTF-8; save the description as UTF-8"},
        BrokenRule{"Utf8Surrogate", WithLine(1, "program: \xed\xa0\x80"),
                   "disk.txt:1:10: error: the byte 0xED is not UTF-8; save the description as UTF-8"},
        BrokenRule{"EuroSign", WithLine(2, "publisher: Tidewater \u20ac"),
                   "disk.txt:2:22: error: U+20AC EURO SIGN is not in code page 437"},
        BrokenRule{"TypographicQuote", WithLine(3, "item: README.TXT Read Me \u201cFirst\u201d"),
                   "disk.txt:3:26: error: U+201C LEFT DOUBLE QUOTATION MARK is not in code page 437"},
        BrokenRule{"CharacterWithoutAName", WithLine(7, "notice: \u0160"),
                   "disk.txt:7:9: error: U+0160 is not in code page 437"},
        BrokenRule{"ByteOrderMarkInsideALine", WithLine(7, "notice: \ufeffPublished"),
                   "disk.txt:7:9: error: U+FEFF ZERO WIDTH NO-BREAK SPACE is not in code page 437"},
        BrokenRule{"PictureOfAControlCode", WithLine(6, "credit: \u263a by the crew"),
                   "disk.txt:6:9: error: U+263A stands for the control code 0x01 in code page 437 and is not allowed"},
        BrokenRule{"SectionSign", WithLine(7, "notice: \u00a7 1"),
                   "disk.txt:7:9: error: U+00A7 SECTION SIGN stands for the control code 0x15 in code page 437 and is "
                   "not allowed"},
        BrokenRule{"TitleTooLongInCharacters", WithLine(3, "item: README.TXT " + Times(41, "\u00e9")),
                   "disk.txt:3: error: the item's title is 41 characters long; at most 40 fit the menu"},
        BrokenRule{"RunEntryOfLettersWithUmlauts", WithLine(1, "program: " + Times(38, "\u00e4")),
                   "disk.txt:1: error: the Run entry '<< Run " + Times(38, "\u00e4") +
                       " now! >>' is 53 characters long; the highlight bar (columns 15 to 66) holds 52, so the "
                       "program name can be at most 37 characters long"},
        BrokenRule{"UnknownKeyWithAnAccent", WithExtraLine("versi\u00f3n: 1.0"),
                   "disk.txt:8: error: unknown key 'versi\u00f3n' (the keys: program, publisher, item, version, "
                   "revision, credit, notice)"},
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
    // Calls the tool directly, because Header would first write a description.
    RunResult result = tools_testing::Run({DISK_DESCRIPTION_TOOL, "header", "nothing.txt", "out.h"}, Scratch.Path,
                                          Scratch.Path / "run");
    EXPECT_EQ(result.ExitCode, 1);
    // The file could not be opened, so the message names it without a line number.
    EXPECT_EQ(result.Err, "nothing.txt: error: cannot be read\n");
}

// The widest names the menu holds, two items, comments, blank lines, CR LF line ends
// and characters that a C++ string must escape.
TEST_F(DiskDescription, AGoodDescriptionBecomesTheConstants)
{
    // Both are exactly at their limits: 7 + 37 + 8 characters fill the 52 columns of the highlight
    // bar, and 40 is the longest title. With the too-long cases above, this pins each limit from
    // both sides.
    const std::string program(37, 'p'), title(40, 't');
    // The blanks around values vary on purpose, from none after 'publisher:' to several after
    // 'program:', and must not show up in the constants. Only the first colon of a line parts key
    // and value, so the one in 'Set Up: Sound' stays in the title. A '#' starts a comment only as
    // the first character that is not a blank, so the one before 'and Joystick' stays too.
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
    // Stops here on failure, since there would be no header to read below, and shows what the tool
    // complained about.
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    const std::string header = BytesOf(HeaderPath());
    // The plain literals are wrapped in std::string because a braced list in a range-based for
    // must have elements of one type, and the entries built with + are strings already. Each
    // constant is searched for, which leaves the rest of the header free to change. The items are
    // one single text, so their order, their number and the closing bracket are checked together.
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

// Reads the sample description from the source tree but writes into the scratch folder, so a test
// run leaves the source tree as it was.
TEST_F(DiskDescription, TheSampleDisksDescriptionIsGood)
{
    RunResult result = tools_testing::Run(
        {DISK_DESCRIPTION_TOOL, "header", VRSHELL_SOURCE_DIR "/disk/disk.txt", (Scratch.Path / "out.h").string()},
        Scratch.Path, Scratch.Path / "run");
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    // This name is the one in disk/disk.txt; whoever renames the sample disk has to change it here
    // as well.
    EXPECT_NE(BytesOf(Scratch.Path / "out.h").find("DiskProgram = \"Vornhold Reach\";"), std::string::npos);
}

// A program that prints the constants of the header the tool wrote, compiled with the
// build's warnings, so that what the compiler reads is what the description says.
const char* const Probe = R"(#include <cstdio>
#include <string_view>

#include "shell/disk_description.h"

void Show(const char* key, std::string_view value)
{
    std::printf("%s=%.*s\n", key, static_cast<int>(value.size()), value.data());
}

int main()
{
    Show("Program", shell::DiskProgram);
    Show("Publisher", shell::DiskPublisher);
    Show("Version", shell::DiskVersion);
    Show("Revision", shell::DiskRevision);
    Show("Credit", shell::DiskCredit);
    Show("Notice", shell::DiskNotice);
    for (const shell::DiskItem& item : shell::DiskItems) {
        Show("File", item.File);
        Show("Title", item.Title);
    }
}
)";

// One description that must survive the whole way through the tool, the compiler and a running
// program.
struct CompiledCase {
    const char* Name;
    // The folder name becomes part of the path handed to the tool, so a case can try awkward paths
    // as well as awkward values.
    std::string Folder;  // of the description, in the scratch folder
    std::string Description;
    // Each entry is a complete line, key included and without its line end. Lines the probe prints
    // beyond these are not compared.
    std::vector<std::string> Shown;  // lines the probe prints, code page 437 bytes as they are
};

// Takes the scratch folder from the fixture and the case from the parameter interface; Header is
// not used, as the description lies in a folder of the case's choosing.
class CompiledDescriptions : public DiskDescription, public ::testing::WithParamInterface<CompiledCase> {};

// Five steps that need each other: write the description, make the header, compile the probe
// against it, run the probe and look for the lines. Each step that runs a program is guarded by an
// ASSERT, because the next one needs what it leaves.
TEST_P(CompiledDescriptions, CompileToTheirCodePage437Bytes)
{
    const CompiledCase& c = GetParam();
    // The header goes into a folder 'shell' below 'out', so that the probe's include of
    // shell/disk_description.h is found with 'out' on the include path.
    const fs::path description = Scratch.Path / c.Folder / "disk.txt", out = Scratch.Path / "out";
    WriteFile(description, c.Description);
    RunResult made = tools_testing::Run(
        {DISK_DESCRIPTION_TOOL, "header", description.string(), (out / "shell" / "disk_description.h").string()},
        Scratch.Path, Scratch.Path / "run");
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    WriteFile(out / "probe.cpp", Probe);
    // With -Werror a header that compiles but draws a warning fails too. That covers trigraphs:
    // C++20 no longer has them, but compilers warn about a sequence that looks like one.
    RunResult compiled = tools_testing::Run(
        {VRSHELL_CXX, "-std=c++20", "-Wall", "-Wextra", "-Wshadow", "-Wconversion", "-Werror", "-I" VRSHELL_SOURCE_DIR,
         "-I" + out.string(), "-o", (out / "probe").string(), (out / "probe.cpp").string()},
        Scratch.Path, Scratch.Path / "compile");
    // Shows the compiler's messages together with the header, as the scratch folder is the only
    // other place that holds it.
    ASSERT_EQ(compiled.ExitCode, 0) << compiled.Err << BytesOf(out / "shell" / "disk_description.h");
    RunResult shown = tools_testing::Run({(out / "probe").string()}, Scratch.Path, Scratch.Path / "probe");
    ASSERT_EQ(shown.ExitCode, 0);
    // Both sides get a line end in front, so that the first line of the output can match as well
    // and only whole lines count: 'Title=Read' would not be found in 'Title=Read Me First'.
    for (const std::string& line : c.Shown)
        EXPECT_NE(("\n" + shown.Out).find("\n" + line + "\n"), std::string::npos) << line << "\n" << shown.Out;
}

// Holds what could break out of a comment or a string in C++: quotes, a backslash, the trigraph
// for a backslash, and a line end followed by an #error directive. If the path stood in the header
// as it is, the directive would start a line of its own and stop the compiler. The \? escapes keep
// this file's own literal free of trigraphs. The slash makes it two folders, the second one
// beginning with the line end.
const std::string AFolderThatLooksLikeCode = "odd \"quote\" back\\slash ?\?/\n#error the path became code";

INSTANTIATE_TEST_SUITE_P(
    Characters, CompiledDescriptions,
    ::testing::Values(
        CompiledCase{"Trigraphs",
                     "disk",
                     WithLine(7, "notice: Ready?\?! Go?\?/ now?\?= (?\?)"),
                     {"Notice=Ready?\?! Go?\?/ now?\?= (?\?)"}},
        CompiledCase{"QuotesAndBackslashes",
                     "disk",
                     WithLine(2, "publisher: \"Back\\slash\" \\\"Press\\"),
                     {"Publisher=\"Back\\slash\" \\\"Press\\"}},
        CompiledCase{
            "LettersOfCodePage437", "disk", WithLine(1, "program: Caf\u00e9 \u00dcnter"), {"Program=Caf\x82 \x9Anter"}},
        CompiledCase{"MoreLettersAndSigns",
                     "disk",
                     WithLine(2, "publisher: Pre\u00df \u00a3 \u00f1 \u00c4"),
                     {"Publisher=Pre\xE1 \x9C \xA4 \x8E"}},
        CompiledCase{"SignsOfCodePage437",
                     "disk",
                     WithLine(3, "item: README.TXT \u00bd \u2591 \u03a9 \u221e \u2550"),
                     {"File=README.TXT", "Title=\xAB \xB0 \xEA \xEC \xCD"}},
        CompiledCase{"AnEscapedByteBeforeADigit",
                     "disk",
                     WithLine(5, "revision: \u00b2012"),
                     {"Revision=\xFD"
                      "012"}},
        CompiledCase{"FortyLettersOfTwoBytesEach",
                     "disk",
                     WithLine(3, "item: README.TXT " + Times(40, "\u00e9")),
                     {"Title=" + std::string(40, '\x82')}},
        CompiledCase{"TabAfterTheColon", "disk", WithLine(1, "program:\tQuiet Harbour"), {"Program=Quiet Harbour"}},
        CompiledCase{"TabsAroundTheItemsFile",
                     "disk",
                     WithLine(3, "\titem\t:\tREADME.TXT\t\tRead Me First\t"),
                     {"File=README.TXT", "Title=Read Me First"}},
        CompiledCase{"ByteOrderMark", "disk", "\xEF\xBB\xBF" + Joined(GoodLines), {"Program=Quiet Harbour"}},
        CompiledCase{"BlankInThePath", "a b", Joined(GoodLines), {"Program=Quiet Harbour"}},
        CompiledCase{"PathThatLooksLikeCode", AFolderThatLooksLikeCode, Joined(GoodLines), {"Program=Quiet Harbour"}}),
    testing_support::CaseName());

// A path goes into messages with its control characters shown, not sent to the terminal.
TEST_F(DiskDescription, ThePathsControlCharactersAreShownAsEscapes)
{
    // ESC ] 0 ; up to BEL is the sequence that sets a terminal's window title, and the byte 0xFF
    // cannot occur in UTF-8. The folder really bears this name, so the file system has to accept
    // such bytes.
    const fs::path description = Scratch.Path / "title\x1b]0;x\x07 \xff" / "disk.txt";
    // The description is broken on purpose: a good one would give no message in which the path
    // could appear.
    WriteFile(description, WithLine(1, "program:"));
    RunResult result =
        tools_testing::Run({DISK_DESCRIPTION_TOOL, "check", description.string()}, Scratch.Path, Scratch.Path / "run");
    EXPECT_EQ(result.ExitCode, 1);
    // The doubled backslashes stand for a backslash, an x and two digits as visible text. The
    // blank between the two escapes comes through unchanged.
    EXPECT_EQ(result.Err, Scratch.Path.string() + "/title\\x1b]0;x\\x07 \\xff/disk.txt:1: error: 'program' is empty\n");
}

// The 'check' command takes no output path and answers a good description with its exit code
// alone.
TEST_F(DiskDescription, CheckingWritesNothing)
{
    WriteFile(Scratch.Path / "disk.txt", Joined(GoodLines));
    RunResult result =
        tools_testing::Run({DISK_DESCRIPTION_TOOL, "check", "disk.txt"}, Scratch.Path, Scratch.Path / "run");
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    // Joins the two streams so that one comparison requires both to be empty.
    EXPECT_EQ(result.Out + result.Err, "");
}

// The publisher's start scripts: their own look-up of the launcher between the lines
// that mark it, which a shipped disk replaces.
const std::string StartScript =
    "#!/bin/sh\n"
    "# >>> the launcher: wherever\n"
    "shell=/somewhere/else/vrshell\n"
    "# <<< the launcher\n"
    "\"$shell\" \"$@\"\n"
    "echo start\n";
// Differs on purpose from what a Windows disk must contain: bare LF line ends, REM in capitals and
// no line end after the last line. The Windows test below expects all three to be changed.
const std::string BatchFile =
    "@echo off\n"
    "REM >>> the launcher\n"
    "set \"shell=C:\\elsewhere\\vrshell.exe\"\n"
    "REM <<< the launcher\n"
    "\"%shell%\" %*\n"
    "if errorlevel 1 goto run";

// A folder beside the description with the start scripts and a text in lower case.
class Assembling : public DiskDescription {
protected:
    // GoogleTest calls this before each test body, so a test may overwrite or delete these files
    // without harm to the next. The description names README.TXT while the file is readme.txt,
    // which makes the tool look past the letter case. The second item is '!', which brings no
    // file, so README.TXT is the only text to ship. The launcher is plain text, as the tests only
    // compare its bytes.
    void SetUp() override
    {
        WriteFile(Source / "disk.txt", WithExtraLine("item: ! Set Up"));
        WriteFile(Source / "play.sh", StartScript, true);
        WriteFile(Source / "play.bat", BatchFile);
        WriteFile(Source / "readme.txt", "Read me.\r\n");
        WriteFile(Scratch.Path / "built" / "vrshell", "launcher bytes", true);
    }

    // Passes whole paths, so messages name the description with its folder and not just as
    // 'disk.txt'. The command is a parameter because a Windows disk takes the same three
    // arguments.
    RunResult Assemble(const fs::path& folder, const std::string& command = "assemble")
    {
        return tools_testing::Run({DISK_DESCRIPTION_TOOL, command, (Source / "disk.txt").string(),
                                   (Scratch.Path / "built" / "vrshell").string(), folder.string()},
                                  Scratch.Path, Scratch.Path / "run");
    }

    // Can be built from Scratch because the members of a base class are initialised before those
    // of the derived one.
    fs::path Source = Scratch.Path / "source";
};

// Lists everything in the folder, so a comparison also catches files that should not be there,
// such as a temporary one left behind.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is read in no particular order. Sorting goes by byte value, which puts capitals
    // first: README.TXT comes before play.sh.
    std::sort(names.begin(), names.end());
    return names;
}

// Looks at the owner's permission only and follows links, so a link would be judged by the file it
// points at.
bool Executable(const fs::path& path)
{
    return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

TEST_F(Assembling, PutsTheLauncherTheScriptAndTheTextsIntoANewFolder)
{
    // Neither 'ship' nor 'disk1' exists yet, so the tool has to make both.
    const fs::path folder = Scratch.Path / "ship" / "disk1";
    RunResult result = Assemble(folder);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // The description itself and play.bat stay behind, and the text takes the spelling of the
    // description, not that of the file.
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"README.TXT", "play.sh", "vrshell"}));
    EXPECT_EQ(BytesOf(folder / "vrshell"), "launcher bytes");
    EXPECT_EQ(BytesOf(folder / "README.TXT"), "Read me.\r\n");
    EXPECT_TRUE(Executable(folder / "vrshell"));
    EXPECT_TRUE(Executable(folder / "play.sh"));
    EXPECT_FALSE(Executable(folder / "README.TXT"));
    // The message lists the files as launcher, start script and texts, not in the sorted order of
    // Names.
    EXPECT_EQ(result.Out, "The disk is ready in " + folder.string() + ": vrshell play.sh README.TXT\n");

    // The publisher's lines stay; the look-up is the shipped one, which runs the
    // launcher beside the script (the start script's own tests run it).
    const std::string script = BytesOf(folder / "play.sh");
    // Checks the marker line only up to the words the tool looks for: the rest of that line comes
    // from the shipped look-up, not from the publisher's script.
    EXPECT_TRUE(script.starts_with("#!/bin/sh\n# >>> the launcher")) << script;
    EXPECT_TRUE(script.ends_with("\n# <<< the launcher\n\"$shell\" \"$@\"\necho start\n")) << script;
    EXPECT_EQ(script.find("/somewhere/else"), std::string::npos) << script;
    EXPECT_NE(script.find("shell=\"$here/vrshell\"\n"), std::string::npos) << script;
}

// A web page's files: the page titled with the game's name as HTML text (é from code
// page 437, & and < escaped), and the texts by the names the description gives them,
// found beside it in any letter case.
TEST_F(Assembling, AWebPageHasItsTitledPageAndTheTexts)
{
    // Replaces the description from SetUp. The letter é is written as its two UTF-8 bytes, and the
    // page must hold the same two bytes again after the way through code page 437.
    WriteFile(Source / "disk.txt", WithLine(1, "program: Caf\xc3\xa9 & <Co>") + "item: ! Set Up\n");
    WriteFile(Source / "page.html", "<title>@WEB_PAGE_TITLE@</title>\n");
    const fs::path folder = Scratch.Path / "site";
    RunResult result = tools_testing::Run({DISK_DESCRIPTION_TOOL, "web", (Source / "disk.txt").string(),
                                           (Source / "page.html").string(), folder.string()},
                                          Scratch.Path, Scratch.Path / "run");
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"README.TXT", "index.html"}));
    // Only & and < are escaped; the > stays as it is, which HTML text allows.
    EXPECT_EQ(BytesOf(folder / "index.html"), "<title>Caf\xc3\xa9 &amp; &lt;Co></title>\n");
    EXPECT_EQ(BytesOf(folder / "README.TXT"), "Read me.\r\n");
    EXPECT_EQ(result.Out, "The web page is ready in " + folder.string() + ": index.html README.TXT\n");

    // Second half: with the text gone the tool must fail before it makes anything. It gets a new
    // folder, since 'site' exists from the first half and would prove nothing.
    fs::remove(Source / "readme.txt");
    result = tools_testing::Run({DISK_DESCRIPTION_TOOL, "web", (Source / "disk.txt").string(),
                                 (Source / "page.html").string(), (Scratch.Path / "site2").string()},
                                Scratch.Path, Scratch.Path / "run");
    EXPECT_NE(result.ExitCode, 0);
    EXPECT_FALSE(fs::exists(Scratch.Path / "site2"));
}

// A Windows disk: vrshell.exe, and PLAY.BAT made from play.bat with CR LF line ends
// whatever the publisher's file has.
TEST_F(Assembling, AWindowsDiskHasTheExeAndTheBatchFileWithCrLf)
{
    const fs::path folder = Scratch.Path / "ship";
    RunResult result = Assemble(folder, "assemble-windows");
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // The launcher is built/vrshell here too; the command, not the source file, decides that it is
    // called vrshell.exe on the disk.
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"PLAY.BAT", "README.TXT", "vrshell.exe"}));
    EXPECT_EQ(BytesOf(folder / "vrshell.exe"), "launcher bytes");
    EXPECT_EQ(BytesOf(folder / "README.TXT"), "Read me.\r\n");
    EXPECT_EQ(result.Out, "The disk is ready in " + folder.string() + ": vrshell.exe PLAY.BAT README.TXT\n");

    const std::string batch = BytesOf(folder / "PLAY.BAT");
    // The marker is in small letters though the publisher wrote REM, so the marker lines are
    // replaced along with what stands between them.
    EXPECT_TRUE(batch.starts_with("@echo off\r\nrem >>> the launcher")) << batch;
    // The publisher's last line had no line end at all and has CR LF now.
    EXPECT_TRUE(batch.ends_with("\r\nrem <<< the launcher\r\n\"%shell%\" %*\r\nif errorlevel 1 goto run\r\n")) << batch;
    EXPECT_EQ(batch.find("elsewhere"), std::string::npos) << batch;
    // In a batch file %~dp0 stands for the drive and folder of the file itself and ends in a
    // backslash, so the launcher's name follows without one.
    EXPECT_NE(batch.find("set \"shell=%~dp0vrshell.exe\"\r\n"), std::string::npos) << batch;
    // Visits each LF and looks at the byte before it. The search goes on from at + 1, as from at
    // it would find the same one for ever.
    for (std::size_t at = batch.find('\n'); at != std::string::npos; at = batch.find('\n', at + 1))
        ASSERT_EQ(batch[at - 1], '\r') << "a line end without CR at " << at;
}

// First a folder that already holds a launcher, then the source folder itself, where the tool
// writes among the very files it reads.
TEST_F(Assembling, ReplacesAnEarlierDiskAndMayShipIntoTheSourceFolder)
{
    const fs::path folder = Scratch.Path / "ship";
    WriteFile(folder / "vrshell", "an older launcher");
    ASSERT_EQ(Assemble(folder).ExitCode, 0);
    EXPECT_EQ(BytesOf(folder / "vrshell"), "launcher bytes");
    EXPECT_TRUE(Executable(folder / "vrshell"));

    RunResult result = Assemble(Source);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // Only vrshell is new. The text keeps its name in small letters and no README.TXT appears
    // beside it, because it is already there.
    EXPECT_EQ(Names(Source), (std::vector<std::string>{"disk.txt", "play.bat", "play.sh", "readme.txt", "vrshell"}));
    EXPECT_EQ(BytesOf(Source / "vrshell"), "launcher bytes");
    // Its start script is the shipped one now, and a disk can be assembled from it again.
    EXPECT_EQ(BytesOf(Source / "play.sh"), BytesOf(folder / "play.sh"));
    // The shipped script must still carry its marker lines, or this second run would be refused;
    // the result must also be the same script again.
    EXPECT_EQ(Assemble(Scratch.Path / "again").ExitCode, 0);
    EXPECT_EQ(BytesOf(Scratch.Path / "again" / "play.sh"), BytesOf(folder / "play.sh"));
}

// What lies in the folder under a name the disk ships: a link is replaced by the file,
// and what it points at stays as it was, or absent.
struct EarlierFile {
    // Heads one case of a link that lies where the disk's own file has to go.
    const char* Name;
    std::string File;    // the name on the disk, a link in the folder before
    bool TargetExists;   // the link points at a file, or at nothing
    std::string Begins;  // what the file on the disk begins with
};

// Builds on Assembling, so the source folder and the launcher are in place before the link is
// made.
class EarlierFiles : public Assembling, public ::testing::WithParamInterface<EarlierFile> {};

TEST_P(EarlierFiles, AreReplacedAndNeverWrittenThrough)
{
    const EarlierFile& c = GetParam();
    const fs::path folder = Scratch.Path / "ship", target = Scratch.Path / "elsewhere" / "precious";
    // Without this step the link points at a path where nothing exists, not even the folder
    // 'elsewhere'.
    if (c.TargetExists) WriteFile(target, "keep me");
    fs::create_directories(folder);
    // The first argument is what the link points at, the second the link itself. A link can be
    // made whether or not its target exists.
    fs::create_symlink(target, folder / c.File);
    RunResult result = Assemble(folder);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // Asks about the name itself without following it. Reading the bytes would not tell: through a
    // link that was still there they would look just as right.
    EXPECT_FALSE(fs::is_symlink(folder / c.File));
    // Compares only the beginning, since the start script goes on with the shipped look-up.
    EXPECT_TRUE(BytesOf(folder / c.File).starts_with(c.Begins)) << BytesOf(folder / c.File);
    // Writing through a link would change the target if it exists, and could create it if it does
    // not, so both outcomes are checked.
    if (c.TargetExists)
        EXPECT_EQ(BytesOf(target), "keep me");
    else
        EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"README.TXT", "play.sh", "vrshell"}));
}

// Covers each of the three files on the disk with a link to a real file, and the launcher and the
// start script also with a link to nothing.
INSTANTIATE_TEST_SUITE_P(Links, EarlierFiles,
                         ::testing::Values(EarlierFile{"LauncherLinkedToAFile", "vrshell", true, "launcher bytes"},
                                           EarlierFile{"StartScriptLinkedToAFile", "play.sh", true, "#!/bin/sh\n"},
                                           EarlierFile{"TextLinkedToAFile", "README.TXT", true, "Read me."},
                                           EarlierFile{"LauncherLinkedToNothing", "vrshell", false, "launcher bytes"},
                                           EarlierFile{"StartScriptLinkedToNothing", "play.sh", false, "#!/bin/sh\n"}),
                         testing_support::CaseName());

// One file that is taken away or spoilt before the disk is assembled, with the complaint that must
// follow.
struct MissingFile {
    const char* Name;
    fs::path Removed;     // from the scratch folder
    // Empty means that the file is removed, so a case cannot ask for a file that exists but is
    // empty.
    std::string Instead;  // what the file holds instead, if it stays
    // The scratch folder's path is known only when the test runs, so the word SCRATCH holds its
    // place until then.
    std::string Message;
};

// Shared by three cases that count as the same mistake: no marker lines, a first one without its
// end, and the two in the wrong order.
const std::string StartScriptWithoutLines =
    "SCRATCH/source/disk.txt: error: the start script SCRATCH/source/play.sh has no lines '# >>> the launcher' and "
    "'# <<< the launcher' around where it finds the launcher (copy them from the sample disk's play.sh)";

// Each case starts from the complete set of files that SetUp writes, so the one file it changes is
// the only reason to stop.
class MissingFiles : public Assembling, public ::testing::WithParamInterface<MissingFile> {};

// Nothing is copied then, so no half disk is left to ship.
TEST_P(MissingFiles, StopWithTheirNamesAndCopyNothing)
{
    const MissingFile& c = GetParam();
    if (c.Instead.empty())
        fs::remove(Scratch.Path / c.Removed);
    else
        WriteFile(Scratch.Path / c.Removed, c.Instead);
    const fs::path folder = Scratch.Path / "ship";
    RunResult result = Assemble(folder);
    EXPECT_EQ(result.ExitCode, 1);
    std::string message = c.Message;
    // Replaces the word, 7 letters long, until none is left; the message about the start script
    // has it twice. The search begins at the front each time, so the scratch path must not contain
    // the word itself.
    for (std::size_t at; (at = message.find("SCRATCH")) != std::string::npos;)
        message.replace(at, 7, Scratch.Path.string());
    EXPECT_EQ(result.Err, message + "\n");
    // Not even an empty folder may be left, so the tool has to check its sources before it makes
    // the target.
    EXPECT_FALSE(fs::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MissingFiles,
    ::testing::Values(MissingFile{"Text", "source/readme.txt", "",
                                  "SCRATCH/source/disk.txt:3: error: the item's file README.TXT is not in "
                                  "SCRATCH/source"},
                      MissingFile{"StartScript", "source/play.sh", "",
                                  "SCRATCH/source/disk.txt: error: the start script play.sh is not beside the "
                                  "description in SCRATCH/source (copy the sample disk's and put your game's "
                                  "command in it)"},
                      MissingFile{"StartScriptWithoutTheLauncherLines", "source/play.sh", "#!/bin/sh\n./vrshell\n",
                                  StartScriptWithoutLines},
                      MissingFile{"StartScriptWithoutTheirEnd", "source/play.sh",
                                  "#!/bin/sh\n# >>> the launcher\n./vrshell\n", StartScriptWithoutLines},
                      MissingFile{"StartScriptWithTheirEndFirst", "source/play.sh",
                                  "#!/bin/sh\n# <<< the launcher\n./vrshell\n# >>> the launcher\n",
                                  StartScriptWithoutLines},
                      MissingFile{"Launcher", "built/vrshell", "",
                                  "SCRATCH/source/disk.txt: error: the launcher SCRATCH/built/vrshell is missing; "
                                  "build it first"}),
    testing_support::CaseName());

TEST_F(Assembling, ADescriptionThatBreaksARuleShipsNothing)
{
    // Overwrites the good description from SetUp; the launcher, script and text are all there, so
    // the broken rule alone must stop the tool.
    WriteFile(Source / "disk.txt", WithLine(1, "program:"));
    const fs::path folder = Scratch.Path / "ship";
    RunResult result = Assemble(folder);
    EXPECT_EQ(result.ExitCode, 1);
    // The same complaint as for the 'header' command, with the path as it was passed in front of
    // the line number.
    EXPECT_EQ(result.Err, (Source / "disk.txt").string() + ":1: error: 'program' is empty\n");
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
