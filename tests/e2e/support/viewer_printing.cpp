/*
 * Drives the shell through a printout by sending keys to a pseudo-terminal session and waiting for
 * the text each one should bring up. Within a step, a wait that fails returns false before the
 * next key is sent. The steps share only the session and go in order: open the instructions,
 * print, return to the viewer, leave.
 */
#include "tests/e2e/support/viewer_printing.h"

#include "tests/support/configured_disk.h"

namespace e2e {

namespace {

const std::string RunEntry = testing_support::RunEntryText();
constexpr std::string_view ViewerKeys = "F5 Print";
constexpr std::string_view ReadyNotice = "Get printer ready.";
constexpr const char* KeyHome = "\x1b[H";
constexpr const char* KeyDown = "\x1b[B";
constexpr const char* KeyF5 = "\x1b[15~";
constexpr std::string_view LeaveAltScreen = "\x1b[?1049l";

}  // namespace

bool OpenInstructions(PtySession& session, const std::string& disk, const std::vector<std::string>& environment)
{
    SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = disk;
    options.Environment = environment;
    return OpenInstructions(session, options);
}

bool OpenInstructions(PtySession& session, const SessionOptions& options)
{
    if (!StartSession(session, options) || !WaitForText(session, RunEntry)) return false;
    Send(session, testing_support::KeysToItem(testing_support::TextItem(), KeyHome, KeyDown) + "\r");
    return WaitForText(session, ViewerKeys);
}

bool PressF5AndGo(PtySession& session)
{
    Send(session, KeyF5);
    if (!WaitForText(session, ReadyNotice)) return false;
    Send(session, "\r");
    return true;
}

bool BackInTheViewer(PtySession& session, const std::function<bool()>& printed, std::chrono::milliseconds deadline)
{
    return WaitUntil(
        session,
        [&](PtySession& s) {
            // The key line counts only once the printing, question and ready texts are gone, so a
            // box still open keeps the wait going.
            return printed() && ScreenContains(s, ViewerKeys) && !ScreenContains(s, "Printing...") &&
                   !ScreenContains(s, PrinterQuestion) && !ScreenContains(s, ReadyNotice);
        },
        deadline);
}

bool LeaveViewerAndMenu(PtySession& session)
{
    Send(session, "\x1b");
    // The second Esc is for the menu, so it waits until the Run entry shows.
    if (!WaitForText(session, RunEntry)) return false;
    Send(session, "\x1b");
    return WaitForExit(session) && ExitCode(session) == 0;
}

// The terminal's rmcup may go on after leaving the alternate screen (xterm's pops the
// window title): the control sequences that follow at once are its.
std::string WrittenAfterTheScreen(const PtySession& session)
{
    // The last switch counts, since a program stopped and continued leaves the alternate screen
    // more than once.
    std::size_t left = session.Output.rfind(LeaveAltScreen);
    if (left == std::string::npos) return "";
    std::size_t after = left + LeaveAltScreen.size();
    while (session.Output.compare(after, 2, "\x1b[") == 0) {
        // The first byte that is no digit or semicolon ends the sequence: after ESC,
        // "[23;0;0tDone" ends at the t and leaves "Done". One cut off before that byte gives an
        // empty string.
        std::size_t final = session.Output.find_first_not_of("0123456789;", after + 2);
        if (final == std::string::npos) return "";
        after = final + 1;
    }
    return session.Output.substr(after);
}

}  // namespace e2e
