// Giving the terminal back when the program is stopped, continued, terminated or
// hung up on: the emulator behind the pseudo-terminal must show the main screen, a
// visible cursor and no mouse reporting whenever the program is not in charge.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/support/processes.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/support/configured_disk.h"

namespace {

using e2e::ChildOf;
using e2e::Stopped;

const std::string RunEntry = testing_support::RunEntryText();
constexpr std::string_view Prompt = "vrshell-test$ ";

// The program run from an interactive shell with job control, as a user runs it:
// only there does a stopped program have someone to continue it (in an orphaned
// process group the system ignores SIGTSTP).
class SuspendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        e2e::SessionOptions options;
        options.Program = "/bin/bash";
        options.Args = {"--norc", "--noprofile", "-i"};
        options.Environment = {"PS1=" + std::string(Prompt), "HISTFILE=/dev/null", "PROMPT_COMMAND="};
        ASSERT_TRUE(e2e::StartSession(Shell, options));
        ASSERT_TRUE(e2e::WaitForText(Shell, Prompt)) << e2e::ScreenText(Shell);
        e2e::Send(Shell, "'" + std::string(VRSHELL_BINARY) + "'\r");
        ASSERT_TRUE(e2e::WaitUntil(Shell, [](e2e::PtySession& s) {
            return e2e::ScreenContains(s, RunEntry) && e2e::Terminal(s).MouseMode != 0;
        })) << e2e::Describe(Shell);
        Program = ChildOf(Shell.Child);
        ASSERT_GT(Program, 0);
    }

    // Esc ends the program; the shell then reports its exit code. The program drops
    // what is typed while it leaves, so the question waits until it is gone.
    void ExpectEscEndsWithZero()
    {
        e2e::Send(Shell, "\x1b");
        ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) { return e2e::Restored(s) && ChildOf(s.Child) < 0; }))
            << e2e::Describe(Shell);
        e2e::Send(Shell, "echo EXIT=$?\r");
        EXPECT_TRUE(e2e::WaitForText(Shell, "EXIT=0")) << e2e::ScreenText(Shell);
    }

    e2e::PtySession Shell;
    pid_t Program = -1;
};

TEST_F(SuspendTest, StopRestoresTheTerminalAndContinueRepaints)
{
    std::vector<e2e::CellLook> menu = e2e::Snapshot(Shell);
    kill(Program, SIGTSTP);
    ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) { return Stopped(Program) && e2e::Restored(s); }))
        << e2e::Describe(Shell);
    ASSERT_TRUE(e2e::WaitForText(Shell, "Stopped")) << e2e::ScreenText(Shell);

    // fg gives the program the terminal again and sends SIGCONT. The emulator clears
    // the alternate screen when it is entered, so every cell has to be sent again.
    e2e::Send(Shell, "fg\r");
    ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) {
        return e2e::Terminal(s).AltScreen && !e2e::Terminal(s).CursorVisible && e2e::Terminal(s).MouseMode != 0 &&
               e2e::Snapshot(s) == menu;
    })) << e2e::Describe(Shell);
    EXPECT_FALSE(Stopped(Program));
    ExpectEscEndsWithZero();
}

TEST_F(SuspendTest, SecondStopWorksAsTheFirst)
{
    for (int round = 0; round < 2; ++round) {
        kill(Program, SIGTSTP);
        ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) { return Stopped(Program) && e2e::Restored(s); }))
            << "round " << round << ": " << e2e::Describe(Shell);
        e2e::Send(Shell, "fg\r");
        ASSERT_TRUE(e2e::WaitUntil(Shell,
                                   [&](e2e::PtySession& s) {
                                       return !Stopped(Program) && e2e::Terminal(s).AltScreen &&
                                              e2e::ScreenContains(s, RunEntry);
                                   }))
            << "round " << round << ": " << e2e::Describe(Shell);
    }
    ExpectEscEndsWithZero();
}

// Signals that end the program: the exit code of a user break, and the terminal given
// back first.
class EndingSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignalTest, EndsWith255AndRestores)
{
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, VRSHELL_BINARY));
    ASSERT_TRUE(e2e::WaitUntil(session, [](e2e::PtySession& s) {
        return e2e::ScreenContains(s, RunEntry) && e2e::Terminal(s).MouseMode != 0;
    })) << e2e::Describe(session);
    e2e::SendSignal(session, GetParam());
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::Describe(session);
    EXPECT_EQ(e2e::ExitCode(session), 255);
    EXPECT_TRUE(e2e::Restored(session)) << e2e::Describe(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// The terminal itself goes away (a closed window, a dropped connection): the program
// ends as on SIGHUP instead of waiting on a terminal that is gone.
TEST(TerminalGone, EndsWith255)
{
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, VRSHELL_BINARY));
    ASSERT_TRUE(e2e::WaitForText(session, RunEntry)) << e2e::ScreenText(session);
    close(session.Master);
    session.Master = -1;
    session.MasterClosed = true;
    ASSERT_TRUE(e2e::WaitForExit(session));
    EXPECT_EQ(e2e::ExitCode(session), 255);
}

}  // namespace
