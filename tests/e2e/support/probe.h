#pragma once
// The terminal probe (tests/e2e/programs/terminal_probe.cpp): a small program on the
// terminal host that draws a test pattern and shows the keys and mouse states it gets.

#include "tests/e2e/support/pty_session.h"

namespace e2e {

constexpr const char* ProbeProgram = VRSHELL_PROGRAMS_DIR "/terminal_probe";
constexpr const char* ProbeTitle = "TERMINAL PROBE";

// The probe's first frame is complete once the cursor stands where the probe put it.
bool ProbeShown(PtySession& session);

// Starts the probe with the options (their Program is the probe's) and waits for its
// first frame; false when it did not come.
bool StartProbe(PtySession& session, SessionOptions options = {});

}  // namespace e2e
