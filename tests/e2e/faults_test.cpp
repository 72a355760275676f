// The real program under faults from outside: signals nobody should send it, a file
// size limit while it prints, a standard output that cannot be written, floods of
// mouse reports. Each must end or go on honestly, with the terminal given back.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/support/disk_copy.h"
#include "tests/e2e/support/probe.h"
#include "tests/e2e/support/processes.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/tmux_session.h"
#include "tests/e2e/support/viewer_printing.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"

namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;

const std::string RunEntry = testing_support::RunEntryText();

class FatalSignals : public ::testing::TestWithParam<int> {
protected:
    // Several of them dump core; no test should leave a core file behind.
    void SetUp() override
    {
        rlimit none{0, 0};
        getrlimit(RLIMIT_CORE, &Saved);
        none.rlim_max = Saved.rlim_max;
        setrlimit(RLIMIT_CORE, &none);
    }
    void TearDown() override { setrlimit(RLIMIT_CORE, &Saved); }

    rlimit Saved{};
};

// The program dies of the signal as it would have without us, so that whoever
// started it learns the truth, but the terminal is given back first.
TEST_P(FatalSignals, RestoreTheTerminalThenEndTheProgramAsTheSignalDoes)
{
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartProbe(session)) << e2e::Describe(session);
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::Terminal(s).MouseMode == 2; }));
    e2e::SendSignal(session, GetParam());
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::Describe(session);
    EXPECT_EQ(e2e::TermSignal(session), GetParam());
    EXPECT_TRUE(e2e::Restored(session)) << e2e::Describe(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignals,
                         ::testing::Values(SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                           SIGPROF, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP),
                         [](const auto& signal) { return std::string("SIG") + sigabbrev_np(signal.param); });

// A printer file that reaches the file size limit: the write fails (and SIGXFSZ, which
// would end the program with the terminal raw, is held back), so the shell asks.
TEST(FileSizeLimit, WhilePrintingToAFileAsksTryAgain)
{
    e2e::DiskCopy disk;
    ASSERT_FALSE(disk.Path.empty());
    const fs::path printout = disk.Path / "printout";
    std::ofstream(printout, std::ios::binary).flush();
    e2e::SessionOptions options;
    options.Program = "/bin/sh";
    options.Args = {"-c", "ulimit -f 8 && exec " + e2e::ShellQuoted(VRSHELL_BINARY)};
    options.WorkingDirectory = disk.Path.string();
    options.Environment = {"VRSHELL_LPT1=" + printout.string()};
    e2e::PtySession session;
    ASSERT_TRUE(e2e::OpenInstructions(session, options)) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::PressF5AndGo(session)) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::WaitForText(session, e2e::PrinterQuestion)) << e2e::Describe(session);
    EXPECT_TRUE(e2e::ScreenContains(session, "Try again?")) << e2e::ScreenText(session);
    EXPECT_LE(fs::file_size(printout), 8u * 1024);
    e2e::Send(session, "n");
    ASSERT_TRUE(e2e::BackInTheViewer(session)) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(session)) << e2e::ScreenText(session);
}

struct RefusedPrinterCase {
    const char* Name;
    std::function<std::string(const std::string& disk)> Setting;
    std::function<std::string(const std::string& disk)> Line;  // on standard error after the screen
};

class RefusedPrinters : public ::testing::TestWithParam<RefusedPrinterCase> {};

// A printout to the shell's own terminal would be written over the screen, and a
// setting may hold controls that would act on the terminal when it is named: the
// printer is not ready, and the line that says why is only text.
TEST_P(RefusedPrinters, AreNotReadyAndTheirLineActsOnNothing)
{
    e2e::DiskCopy disk;
    ASSERT_FALSE(disk.Path.empty());
    const std::string setting = GetParam().Setting(disk.Path.string());
    e2e::PtySession session;
    ASSERT_TRUE(e2e::OpenInstructions(session, disk.Path.string(), {"VRSHELL_LPT1=" + setting}))
        << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::PressF5AndGo(session)) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::WaitForText(session, e2e::PrinterQuestion)) << e2e::Describe(session);
    e2e::Send(session, "n");
    ASSERT_TRUE(e2e::BackInTheViewer(session)) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(session)) << e2e::ScreenText(session);
    const std::string after = e2e::WrittenAfterTheScreen(session);
    EXPECT_EQ(after, GetParam().Line(disk.Path.string()) + "\r\n");
    EXPECT_EQ(after.find_first_of("\x1b\x07"), std::string::npos);
    EXPECT_EQ(e2e::Terminal(session).TitleChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedPrinters,
    ::testing::Values(
        RefusedPrinterCase{"TheShellsOwnTerminal", [](const std::string&) { return std::string("/dev/tty"); },
                           [](const std::string&) {
                               return std::string(
                                   "vrshell: printing to /dev/tty failed: it is the terminal the shell is shown on");
                           }},
        RefusedPrinterCase{
            "ASettingWithControls",
            [](const std::string& disk) { return disk + "/lpt\x1b]0;PWNED\x07\x1b[2J\x1b]52;c;eA==\x07"; },
            [](const std::string& disk) {
                return "vrshell: printing to " + disk +
                       "/lpt\\x1b]0;PWNED\\x07\\x1b[2J\\x1b]52;c;eA==\\x07 failed: no such file or "
                       "directory";
            }}),
    testing_support::CaseName());

struct SmallExitCase {
    const char* Name;
    std::vector<std::string> Args;
    e2e::StandardOutput Output;
    const char* Line;
};

class SmallExits : public ::testing::TestWithParam<SmallExitCase> {};

// Text that could not be written is a failure, told on standard error, never exit code 0.
TEST_P(SmallExits, ThatCannotWriteEndWith254AndOneLine)
{
    std::string errors;
    EXPECT_EQ(e2e::RunWithoutTerminal(VRSHELL_BINARY, GetParam().Args, GetParam().Output, errors), 254);
    EXPECT_EQ(errors, std::string(GetParam().Line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SmallExits,
    ::testing::Values(SmallExitCase{"VersionToAFullDevice",
                                    {"/VER"},
                                    e2e::StandardOutput::DevFull,
                                    "vrshell: cannot write the text: No space left on device"},
                      SmallExitCase{"HelpToAFullDevice",
                                    {"--help"},
                                    e2e::StandardOutput::DevFull,
                                    "vrshell: cannot write the text: No space left on device"},
                      SmallExitCase{"VersionWithOutputClosed",
                                    {"/VER"},
                                    e2e::StandardOutput::Closed,
                                    "vrshell: cannot write the text: standard output is closed"},
                      SmallExitCase{"MenuWithOutputClosed",
                                    {},
                                    e2e::StandardOutput::Closed,
                                    "vrshell: standard input and output must be a terminal to show the screen"}),
    testing_support::CaseName());

// Each click on the scroll bar's up arrow at the top of the text sounds the error
// tone, which takes its time. A thousand of them at once must not keep Esc waiting:
// the mouse keeps only a few button changes, as its driver does.
TEST(MouseFlood, ClicksDoNotHoldUpEsc)
{
    e2e::DiskCopy disk;
    e2e::PtySession session;
    ASSERT_TRUE(e2e::OpenInstructions(session, disk.Path.string(), {})) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::Terminal(s).MouseMode != 0; }));
    e2e::Send(session, e2e::SgrClicks(0, 79, 4, 1000) + "\x1b");
    ASSERT_TRUE(e2e::WaitForText(session, RunEntry)) << e2e::Terminal(session).Bells << " error tones";
    e2e::Send(session, "\x1b");
    ASSERT_TRUE(e2e::WaitForExit(session));
    EXPECT_EQ(e2e::ExitCode(session), 0);
}

// A million mouse reports cost the program no memory to speak of.
TEST(MouseFlood, AMillionReportsKeepMemoryBounded)
{
    e2e::SessionOptions options;
    // Without the sanitizer's quarantine of freed blocks, what the program holds shows.
    options.Environment = {"ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0"};
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartProbe(session, options)) << e2e::Describe(session);
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::Terminal(s).MouseMode == 2; }));
    e2e::Send(session, e2e::SgrClicks(0, 5, 3, 1000));
    e2e::Send(session, "y");
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::RowText(s, 21).starts_with("1579/00"); }));
    long before = e2e::PeakMemoryKb(session.Child);
    std::string flood = e2e::SgrClicks(0, 5, 3, 500'000) + "z";
    e2e::Send(session, flood);
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) { return e2e::RowText(s, 21).starts_with("2C7A/00"); }))
        << e2e::ScreenText(session);
    long after = e2e::PeakMemoryKb(session.Child);
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 8 * 1024) << "peak memory grew from " << before << " kB to " << after << " kB";
    RecordProperty("PeakMemoryGrowthKb", std::to_string(after - before));
}

}  // namespace
