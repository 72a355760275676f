#pragma once
// The steps of a printout from the real program: the shell started on a disk folder,
// the instructions opened in the viewer, F5 pressed and the printer confirmed ready,
// and the way back out. Each step waits for the screen it leads to and is false when
// that screen did not come.
//
// Typical use:
//
//     e2e::PtySession session;
//     ASSERT_TRUE(e2e::OpenInstructions(session, disk, {"VRSHELL_LPT1=" + port})) << e2e::ScreenText(session);
//     ASSERT_TRUE(e2e::PressF5AndGo(session)) << e2e::ScreenText(session);
//     ASSERT_TRUE(e2e::BackInTheViewer(session, printoutComplete)) << e2e::ScreenText(session);
//     ASSERT_TRUE(e2e::LeaveViewerAndMenu(session)) << e2e::ScreenText(session);

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/support/pty_session.h"

namespace e2e {

constexpr std::string_view PrinterQuestion = "Paper out or printer not ready.";

// Starts the shell in the folder with these "NAME=value" settings and opens the
// instructions from the menu.
bool OpenInstructions(PtySession& session, const std::string& disk, const std::vector<std::string>& environment);
// The same with the program, its folder and settings as the options give them.
bool OpenInstructions(PtySession& session, const SessionOptions& options);
// F5 in the viewer, then a key at "Get printer ready.".
bool PressF5AndGo(PtySession& session);
// The boxes are gone and printed() holds; printed() tells when the printout is
// complete where the test can see it.
bool BackInTheViewer(
    PtySession& session, const std::function<bool()>& printed = [] { return true; },
    std::chrono::milliseconds deadline = DefaultDeadline);
// Esc to the menu, Esc out of the shell; true once it has ended with exit code 0.
bool LeaveViewerAndMenu(PtySession& session);
// What the program wrote once it had handed the terminal back (left the alternate
// screen): the lines it has for standard error after the full screen. Empty while
// the full screen is up.
std::string WrittenAfterTheScreen(const PtySession& session);

}  // namespace e2e
