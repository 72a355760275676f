#pragma once
// The agent's side of the print client: in the child process that the shell starts for
// its printouts (cups_agent.h), it loads libcups and carries out the shell's requests
// against a CUPS queue or an IPP printer, one at a time, until the shell closes the
// pipe or ends it.

namespace platform {

// Serves the requests read from the descriptor commands, answering on replies; the
// agent's exit code.
int ServeRequests(int commands, int replies);

}  // namespace platform
