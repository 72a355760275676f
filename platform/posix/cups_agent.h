#pragma once
// The print client's requests run in a child process of the shell, the agent, which
// alone loads libcups. libcups waits inside its own connect, TLS and HTTP code, where
// no limit or key of ours can reach it; a process can be ended at any moment, so every
// request has one deadline that holds wherever the agent is, and Esc and the signals
// end it at once. The terminal, the screen and the keyboard stay with the shell.
//
// The shell and the agent speak in messages over two pipes: the shell asks, and the
// agent tells how far it has got (its phase) and then answers.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/printer_wait.h"

namespace platform {

enum class AgentCommand : uint8_t {
    Find,           // Text: the setting; answers the printer URI and resource ("URI\nRESOURCE")
    CreateJob,      // Text: the job's name; Number: the job id
    StartDocument,  // the document of the job, as plain text
    Write,          // Text: bytes of the document
    Finish,         // ends the document and reads the server's answer to the job
    Cancel,         // Number: the job id
};

enum class AgentReply : uint8_t {
    Done,
    Busy,      // the printer answered server-error-busy
    Fault,     // Text: the cause
    Phase,     // Number: an AgentPhase, sent as the agent gets there
    Received,  // Number: bytes the server has sent so far, told as they arrive
};

enum class AgentPhase : uint8_t { Starting, Settings, LookingUp, Connecting, Sending, Answering };

struct AgentMessage {
    uint8_t Kind = 0;
    int32_t Number = 0;
    std::string Text;
};

// The shell's side of one agent.
struct Agent {
    pid_t Pid = -1;
    int Commands = -1;    // written by the shell
    int Replies = -1;     // read by the shell
    std::string Pending;  // reply bytes that do not make a whole message yet
    AgentPhase Phase = AgentPhase::Starting;
    int32_t Received = 0;
    int32_t ReceivedAtPhase = 0;
};

// How a request ended: answered, or given up because the user pressed Esc, a limit
// passed or the agent ended.
struct AgentAnswer {
    WaitState Wait = WaitState::Waiting;
    AgentReply Reply = AgentReply::Fault;
    int32_t Number = 0;
    std::string Text;
    // For a request given up at its limit: where the agent was, and whether the
    // server was still sending then.
    AgentPhase Phase = AgentPhase::Starting;
    bool Receiving = false;
};

bool StartAgent(Agent& agent);
// Ends the agent for certain; nothing it was doing goes on.
void StopAgent(Agent& agent);
bool AgentRunning(const Agent& agent);

// Sends a request and waits for its answer until limitMs after since. After a request
// that was given up the agent's connection is in an unknown state: the caller ends it,
// once it has done what must come first (cancelling the job while its document is
// still open, so that the part sent cannot print).
AgentAnswer AskAgent(Agent& agent, const AgentMessage& request, int64_t since, int64_t limitMs, EscRule esc);

// The pipes' messages, for both sides.
std::string EncodeMessage(const AgentMessage& message);
// Takes one whole message off the front of bytes; false while none is complete.
bool DecodeMessage(std::string& bytes, AgentMessage& message);

}  // namespace platform
