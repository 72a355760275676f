/*
 * Serves requests in a forked child, so that a call that hangs there cannot hang the shell.
 * AskAgent writes one framed message down a pipe and reads framed replies from another, checking
 * the time limit and Esc between short waits. StartAgent must have succeeded first. A wait that is
 * given up leaves the child running, and its late answer would be read as the answer to the next
 * request unless StopAgent comes between.
 */
#include "platform/posix/cups_agent.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/posix/cups_requests.h"
#include "platform/posix/sigpipe_guard.h"

namespace platform {

namespace {

// A message larger than this is no message of ours: the agent is ended.
constexpr uint32_t LargestMessage = 16u << 20;
// One byte of kind, four of number, four of text length.
constexpr std::size_t HeaderSize = 9;
// How long an ended agent is waited for before it is left to be reaped at exit.
constexpr int ReapLimitMs = 1000;

// Low byte first: 258 becomes 02 01 00 00.
void PutNumber(std::string& bytes, uint32_t number)
{
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((number >> shift) & 0xFF));
}

uint32_t GetNumber(const std::string& bytes, std::size_t at)
{
    uint32_t number = 0;
    // From the high byte down; the cast keeps bytes of 80h and above from being sign-extended over
    // the rest.
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return number;
}

void EnterPhase(Agent& agent, AgentPhase phase)
{
    agent.Phase = phase;
    // GivenUp compares against this to tell whether anything was received during the phase.
    agent.ReceivedAtPhase = agent.Received;
}

// The agent leaves the terminal alone: it has none of the shell's descriptors but its
// pipes, is out of the terminal's process group (so the terminal's signals are not
// its own), and ends with the shell.
void BecomeAgent(int commands, int replies, pid_t shell)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The shell may have died before the line above took effect, and then no death signal would
    // come.
    if (getppid() != shell) _exit(0);
    setpgid(0, 0);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU, SIGCHLD, SIGSEGV,
                       SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(number, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited through fork, so signals the shell had blocked would stay
    // blocked here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(commands, 3);
    dup2(replies, 4);
    for (int fd = 0; fd <= 2; ++fd) dup2(nothing, fd);
    // This also drops the shell's ends of the pipes; a copy kept here would hide the end of the
    // command pipe from the agent.
    close_range(5, ~0u, 0);
    // _exit skips the exit handlers and stdio buffers copied from the shell.
    _exit(ServeRequests(3, 4));
}

bool Reaped(pid_t pid)
{
    for (int64_t since = PrinterClockMs(); PrinterClockMs() - since < ReapLimitMs;) {
        // An error, such as a child already reaped, also ends the wait.
        if (waitpid(pid, nullptr, WNOHANG) != 0) return true;
        poll(nullptr, 0, 10);
    }
    return false;
}

// Writes the whole message, in slices; false when the wait ended first or the agent
// took nothing more.
WaitState Send(Agent& agent, const std::string& bytes, int64_t since, int64_t limitMs, EscRule esc)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t written =
            WithoutSigpipe([&] { return write(agent.Commands, bytes.data() + sent, bytes.size() - sent); });
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
            continue;
        }
        // A full pipe or a signal is waited out; other errors, such as EPIPE from an ended agent,
        // are final.
        if (written < 0 && errno != EAGAIN && errno != EINTR) return WaitState::Stalled;
        if (WaitState state = CheckWait(since, limitMs, esc); state != WaitState::Waiting) return state;
        pollfd pipe{agent.Commands, POLLOUT, 0};
        poll(&pipe, 1, WaitSliceMs);
    }
    // Here Waiting means that everything was sent and the wait may go on.
    return WaitState::Waiting;
}

// Reads what the agent has sent; false once it has ended.
bool Receive(Agent& agent)
{
    char chunk[4096];
    for (;;) {
        ssize_t got = read(agent.Replies, chunk, sizeof chunk);
        if (got > 0) {
            agent.Pending.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        // An empty pipe or a signal leaves the agent open; a read of 0 is the end of the pipe.
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

AgentAnswer GivenUp(Agent& agent, WaitState state)
{
    AgentAnswer answer;
    answer.Wait = state;
    answer.Phase = agent.Phase;
    answer.Receiving = agent.Received != agent.ReceivedAtPhase;
    return answer;
}

}  // namespace

// Kind 1, number 2 and text "ab" give 11 bytes: 01, 02 00 00 00, 02 00 00 00, 61 62.
std::string EncodeMessage(const AgentMessage& message)
{
    std::string bytes(1, static_cast<char>(message.Kind));
    PutNumber(bytes, static_cast<uint32_t>(message.Number));
    PutNumber(bytes, static_cast<uint32_t>(message.Text.size()));
    return bytes + message.Text;
}

bool DecodeMessage(std::string& bytes, AgentMessage& message)
{
    if (bytes.size() < HeaderSize) return false;
    uint32_t length = std::min(GetNumber(bytes, 5), LargestMessage);
    // A partial message stays in the buffer untouched until more bytes arrive.
    if (bytes.size() < HeaderSize + length) return false;
    message.Kind = static_cast<uint8_t>(bytes[0]);
    message.Number = static_cast<int32_t>(GetNumber(bytes, 1));
    message.Text = bytes.substr(HeaderSize, length);
    bytes.erase(0, HeaderSize + length);
    return true;
}

bool StartAgent(Agent& agent)
{
    if (AgentRunning(agent)) return true;
    int commands[2], replies[2];
    if (pipe2(commands, O_CLOEXEC) != 0) return false;
    if (pipe2(replies, O_CLOEXEC) != 0) {
        close(commands[0]);
        close(commands[1]);
        return false;
    }
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    pid_t shell = getpid();
    pid_t pid = fork();
    if (pid == 0) BecomeAgent(commands[0], replies[1], shell);
    // With the agent's end of the reply pipe left open here, Receive would never see the pipe end
    // when the agent dies.
    close(commands[0]);
    close(replies[1]);
    if (pid < 0) {
        close(commands[1]);
        close(replies[0]);
        return false;
    }
    agent = Agent{};
    agent.Pid = pid;
    agent.Commands = commands[1];
    agent.Replies = replies[0];
    // Receive reads until the pipe is empty, so a blocking read would hang it. The agent's own
    // ends stay blocking.
    fcntl(agent.Commands, F_SETFL, O_NONBLOCK);
    fcntl(agent.Replies, F_SETFL, O_NONBLOCK);
    return true;
}

bool AgentRunning(const Agent& agent) { return agent.Pid > 0; }

void StopAgent(Agent& agent)
{
    if (!AgentRunning(agent)) return;
    kill(agent.Pid, SIGKILL);
    Reaped(agent.Pid);
    close(agent.Commands);
    close(agent.Replies);
    // Clears the pid and descriptors, so that a second stop does nothing, and drops half-read
    // replies.
    agent = Agent{};
}

AgentAnswer AskAgent(Agent& agent, const AgentMessage& request, int64_t since, int64_t limitMs, EscRule esc)
{
    EnterPhase(agent, AgentPhase::Starting);
    if (WaitState state = Send(agent, EncodeMessage(request), since, limitMs, esc); state != WaitState::Waiting)
        return GivenUp(agent, state);
    for (;;) {
        bool open = Receive(agent);
        AgentMessage reply;
        // Phase and Received messages only update the agent; the first other kind is the answer.
        // Complete messages are handled before the end of the pipe or the limit is checked, so an
        // answer sent just before either still counts.
        while (DecodeMessage(agent.Pending, reply)) {
            if (reply.Kind == static_cast<uint8_t>(AgentReply::Phase)) {
                EnterPhase(agent, static_cast<AgentPhase>(reply.Number));
                continue;
            }
            if (reply.Kind == static_cast<uint8_t>(AgentReply::Received)) {
                agent.Received = reply.Number;
                continue;
            }
            AgentAnswer answer;
            answer.Reply = static_cast<AgentReply>(reply.Kind);
            answer.Number = reply.Number;
            answer.Text = std::move(reply.Text);
            return answer;
        }
        if (!open) {
            // Built before StopAgent, which resets the phase it reports.
            AgentAnswer answer = GivenUp(agent, WaitState::Waiting);
            answer.Text = "the print client ended unexpectedly";
            StopAgent(agent);
            return answer;
        }
        if (WaitState state = CheckWait(since, limitMs, esc); state != WaitState::Waiting)
            return GivenUp(agent, state);
        pollfd pipe{agent.Replies, POLLIN, 0};
        poll(&pipe, 1, WaitSliceMs);
    }
}

}  // namespace platform
