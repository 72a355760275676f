/*
 * Runs the probe in a session and polls until its first frame stands.
 */
#include "tests/e2e/support/probe.h"

namespace e2e {

bool ProbeShown(PtySession& session)
{
    const TerminalState& t = Terminal(session);
    // The probe sets row 24, column 9 from 0: 25 and 10 here.
    return t.CursorVisible && t.CursorRow == 25 && t.CursorColumn == 10 && ScreenContains(session, ProbeTitle);
}

bool StartProbe(PtySession& session, SessionOptions options)
{
    options.Program = ProbeProgram;
    return StartSession(session, options) && WaitUntil(session, ProbeShown);
}

}  // namespace e2e
