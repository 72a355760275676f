// Giving the terminal back when the program is stopped, continued, terminated or
// hung up on: the emulator behind the pseudo-terminal must show the main screen, a
// visible cursor and no mouse reporting whenever the program is not in charge.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/support/pty_session.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view RunEntry = "<< Run Vornhold Reach now! >>";
constexpr std::string_view Prompt = "vrshell-test$ ";

// The fields of /proc/<pid>/stat after the command name: state, parent, ...
std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::vector<std::string> fields;
    size_t at = line.rfind(')');
    if (at == std::string::npos) return fields;
    std::string field;
    for (char c : line.substr(at + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

pid_t ChildOf(pid_t parent)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid <= 0) continue;
        std::vector<std::string> fields = StatFields(pid);
        if (fields.size() > 1 && std::atoi(fields[1].c_str()) == parent) return pid;
    }
    return -1;
}

bool Stopped(pid_t pid)
{
    std::vector<std::string> fields = StatFields(pid);
    return !fields.empty() && fields[0] == "T";
}

bool Restored(e2e::PtySession& session)
{
    const e2e::TerminalState& terminal = e2e::Terminal(session);
    return !terminal.AltScreen && terminal.CursorVisible && terminal.MouseMode == 0;
}

std::string Describe(e2e::PtySession& session)
{
    const e2e::TerminalState& terminal = e2e::Terminal(session);
    return "alternate screen " + std::to_string(terminal.AltScreen) + ", cursor visible " +
           std::to_string(terminal.CursorVisible) + ", mouse mode " + std::to_string(terminal.MouseMode) + "\n" +
           e2e::ScreenText(session);
}

struct Cell {
    std::string Glyph;
    int Foreground, Background;
    bool operator==(const Cell&) const = default;
};

std::vector<Cell> Snapshot(e2e::PtySession& session)
{
    std::vector<Cell> cells;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            e2e::CellInfo cell = e2e::CellAt(session, row, column);
            cells.push_back({cell.Glyph, cell.ForegroundIndex, cell.BackgroundIndex});
        }
    return cells;
}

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
        })) << Describe(Shell);
        Program = ChildOf(Shell.Child);
        ASSERT_GT(Program, 0);
    }

    // Esc ends the program; the shell then reports its exit code. The program drops
    // what is typed while it leaves, so the question waits until it is gone.
    void ExpectEscEndsWithZero()
    {
        e2e::Send(Shell, "\x1b");
        ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) { return Restored(s) && ChildOf(s.Child) < 0; }))
            << Describe(Shell);
        e2e::Send(Shell, "echo EXIT=$?\r");
        EXPECT_TRUE(e2e::WaitForText(Shell, "EXIT=0")) << e2e::ScreenText(Shell);
    }

    e2e::PtySession Shell;
    pid_t Program = -1;
};

TEST_F(SuspendTest, StopRestoresTheTerminalAndContinueRepaints)
{
    std::vector<Cell> menu = Snapshot(Shell);
    kill(Program, SIGTSTP);
    ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) { return Stopped(Program) && Restored(s); }))
        << Describe(Shell);
    ASSERT_TRUE(e2e::WaitForText(Shell, "Stopped")) << e2e::ScreenText(Shell);

    // fg gives the program the terminal again and sends SIGCONT. The emulator clears
    // the alternate screen when it is entered, so every cell has to be sent again.
    e2e::Send(Shell, "fg\r");
    ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) {
        return e2e::Terminal(s).AltScreen && !e2e::Terminal(s).CursorVisible && e2e::Terminal(s).MouseMode != 0 &&
               Snapshot(s) == menu;
    })) << Describe(Shell);
    EXPECT_FALSE(Stopped(Program));
    ExpectEscEndsWithZero();
}

TEST_F(SuspendTest, SecondStopWorksAsTheFirst)
{
    for (int round = 0; round < 2; ++round) {
        kill(Program, SIGTSTP);
        ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) { return Stopped(Program) && Restored(s); }))
            << "round " << round << ": " << Describe(Shell);
        e2e::Send(Shell, "fg\r");
        ASSERT_TRUE(e2e::WaitUntil(Shell, [&](e2e::PtySession& s) {
            return !Stopped(Program) && e2e::Terminal(s).AltScreen && e2e::ScreenContains(s, RunEntry);
        })) << "round " << round << ": " << Describe(Shell);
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
    })) << Describe(session);
    e2e::SendSignal(session, GetParam());
    ASSERT_TRUE(e2e::WaitForExit(session)) << Describe(session);
    EXPECT_EQ(e2e::ExitCode(session), 255);
    EXPECT_TRUE(Restored(session)) << Describe(session);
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
