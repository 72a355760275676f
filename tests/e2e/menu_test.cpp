#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/pty_session.h"
#include "tests/support/named_case.h"

namespace {

using testing_support::PrintTo;

struct MenuExit {
    const char* Name;
    std::string Bytes;
    int Code;
};

class MenuInATerminal : public ::testing::TestWithParam<MenuExit> {};

// The real program on the sample disk, as the start script runs it.
TEST_P(MenuInATerminal, EndsWithTheCodeForTheScript)
{
    const MenuExit& c = GetParam();
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = VRSHELL_SOURCE_DIR "/disk";
    e2e::PtySession session;
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitForText(session, "<< Run Vornhold Reach now! >>")) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::ScreenContains(session, "Instructions for Playing Vornhold Reach")) << e2e::ScreenText(session);

    e2e::Send(session, c.Bytes);
    ASSERT_TRUE(e2e::WaitForExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(e2e::ExitCode(session), c.Code);
    EXPECT_FALSE(e2e::Terminal(session).AltScreen);
    EXPECT_TRUE(e2e::Terminal(session).CursorVisible);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuInATerminal,
    ::testing::Values(MenuExit{"EnterOnRun", "\r", 1}, MenuExit{"Esc", "\x1b", 0},
                      MenuExit{"RightButton", e2e::SgrMousePress(2, 40, 12) + e2e::SgrMouseRelease(2, 40, 12), 0}),
    testing_support::CaseName());

}  // namespace
