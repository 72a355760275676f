// The spooler client for CUPS queues and IPP printers. The requests themselves run in
// the print agent (cups_agent.h); here is the printout's job and how long each of its
// requests may take.

#include "platform/spooler.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/posix/cups_agent.h"
#include "platform/posix/cups_targets.h"
#include "platform/printer_faults.h"
#include "platform/printer_wait.h"

namespace platform {

namespace {

// Cancelling a job the user stopped must not keep the user long; a server that does
// not answer that soon will hardly print the job either.
constexpr int64_t CancelLimitMs = 2000;
// A busy printer is asked again after a pause that grows up to the longest.
constexpr int64_t FirstBusyPauseMs = 500;
constexpr int64_t LongestBusyPauseMs = 2000;

// The printout under way and its job at the spooler.
struct Job {
    std::string Setting;
    std::string Name;  // the name the job gets: the print title
    // Where the printer is, once an agent has found it, so that a cancel need not
    // look it up again.
    std::string PrinterUri, Resource;
    Agent Worker;  // the agent whose connection holds the job's document
    int Id = 0;
    bool DocumentOpen = false;  // the document's bytes may be written
    // Every byte the printout has delivered so far. A job that breaks is cancelled and
    // a new one starts with these bytes, so the document that prints is the whole
    // printout however often the user had to answer Y. It is a file because a printout
    // may be as large as the file it prints.
    std::FILE* Printout = nullptr;
    long Delivered = 0;
};

Job Current;

std::string TargetName(const Job& job)
{
    return job.Setting == CupsPrefix ? "the CUPS default destination" : job.Setting;
}

void NoteFault(const Job& job, std::string_view cause) { NotePrinterFault(TargetName(job), cause); }

// What a request was doing when its limit passed.
std::string StallCause(const AgentAnswer& answer)
{
    std::string limit = StallLimitText();
    switch (answer.Phase) {
    case AgentPhase::Settings: return "the CUPS client settings could not be read in " + limit;
    case AgentPhase::LookingUp: return "the printer's name could not be looked up in " + limit;
    case AgentPhase::Connecting: return "the print server could not be reached in " + limit;
    case AgentPhase::Sending: return "the print server took nothing for " + limit;
    case AgentPhase::Starting:
    case AgentPhase::Answering: break;
    }
    return answer.Receiving ? "the print server's answer did not end in " + limit
                            : "the print server answered nothing for " + limit;
}

bool Done(const AgentAnswer& answer) { return answer.Wait == WaitState::Waiting && answer.Reply == AgentReply::Done; }

// A request the user stopped with Esc is no fault.
bool Answered(const Job& job, const AgentAnswer& answer)
{
    if (answer.Wait == WaitState::Stopped) return false;
    if (answer.Wait == WaitState::Stalled)
        NoteFault(job, StallCause(answer));
    else if (answer.Reply == AgentReply::Fault)
        NoteFault(job, answer.Text);
    return Done(answer);
}

AgentMessage Request(AgentCommand command, std::string text = "", int32_t number = 0)
{
    return {static_cast<uint8_t>(command), number, std::move(text)};
}

AgentMessage FindRequest(const Job& job)
{
    return Request(AgentCommand::Find, job.Setting + "\n" + job.PrinterUri + "\n" + job.Resource);
}

void KeepWhere(Job& job, const std::string& found)
{
    std::size_t end = found.find('\n');
    job.PrinterUri = found.substr(0, end);
    job.Resource = end == std::string::npos ? "" : found.substr(end + 1);
}

// An agent connected to the job's server.
bool Connect(Job& job, int64_t since)
{
    if (AgentRunning(job.Worker)) return true;
    if (!StartAgent(job.Worker)) {
        NoteFault(job, "the print client could not be started: " + ErrorText(errno));
        return false;
    }
    AgentAnswer answer = AskAgent(job.Worker, FindRequest(job), since, StallLimitMs(), EscRule::Stops);
    if (!Answered(job, answer)) {
        StopAgent(job.Worker);
        return false;
    }
    KeepWhere(job, answer.Text);
    return true;
}

// The job's connection is in the middle of a request, so the cancel goes through an
// agent of its own, before the job's own connection is closed: a job whose document
// breaks off may otherwise print what it holds. A server that cannot be reached has
// lost the job anyway. The
// cancel is the user's own wish, so neither the Esc that asked for it nor its faults
// end or are told.
void CancelJob(const Job& job)
{
    Agent canceller;
    if (!StartAgent(canceller)) return;
    int64_t since = PrinterClockMs();
    AgentAnswer found = AskAgent(canceller, FindRequest(job), since, CancelLimitMs, EscRule::Ignored);
    if (Done(found))
        AskAgent(canceller, Request(AgentCommand::Cancel, "", job.Id), since, CancelLimitMs, EscRule::Ignored);
    StopAgent(canceller);
}

void CloseJob(Job& job)
{
    StopAgent(job.Worker);
    job.Id = 0;
    job.DocumentOpen = false;
}

void AbandonJob(Job& job)
{
    if (job.Id != 0) CancelJob(job);
    CloseJob(job);
}

// Waits the pause in slices, unless the user or the request's limit ends it first.
WaitState Pause(int64_t since, int64_t pauseMs)
{
    int64_t limit = StallLimitMs();
    for (int64_t start = PrinterClockMs(); PrinterClockMs() - start < pauseMs;) {
        if (WaitState state = CheckWait(since, limit); state != WaitState::Waiting) return state;
        poll(nullptr, 0, WaitSliceMs);
    }
    return WaitState::Waiting;
}

// A printer still busy with the job before is asked again, less and less often, for
// as long as a stalled one is waited for.
bool CreateJob(Job& job, int64_t since)
{
    bool busy = false;
    for (int64_t pause = FirstBusyPauseMs;; pause = std::min(pause * 2, LongestBusyPauseMs)) {
        AgentAnswer answer =
            AskAgent(job.Worker, Request(AgentCommand::CreateJob, job.Name), since, StallLimitMs(), EscRule::Stops);
        WaitState paused = answer.Wait;
        if (answer.Wait == WaitState::Waiting && answer.Reply == AgentReply::Busy) {
            busy = true;
            paused = Pause(since, pause);
            if (paused == WaitState::Waiting) continue;
        }
        if (busy && paused == WaitState::Stalled) {
            NoteFault(job, "the printer stayed busy for " + StallLimitText());
            return false;
        }
        if (!Answered(job, answer)) return false;
        job.Id = answer.Number;
        return true;
    }
}

bool StartDocument(Job& job)
{
    AgentAnswer answer = AskAgent(job.Worker, Request(AgentCommand::StartDocument, "", job.Id), PrinterClockMs(),
                                  StallLimitMs(), EscRule::Stops);
    job.DocumentOpen = Answered(job, answer);
    return job.DocumentOpen;
}

// The stall limit counts from the last piece the server took.
bool Deliver(Job& job, std::string bytes)
{
    AgentAnswer answer = AskAgent(job.Worker, Request(AgentCommand::Write, std::move(bytes)), PrinterClockMs(),
                                  StallLimitMs(), EscRule::Stops);
    return Answered(job, answer);
}

bool ResendPrintout(Job& job)
{
    char chunk[8192];
    std::rewind(job.Printout);
    for (long left = job.Delivered; left > 0;) {
        std::size_t want = left < long{sizeof chunk} ? static_cast<std::size_t>(left) : sizeof chunk;
        std::size_t got = std::fread(chunk, 1, want, job.Printout);
        if (got == 0 || !Deliver(job, std::string(chunk, got))) return false;
        left -= static_cast<long>(got);
    }
    return true;
}

bool StartJob(Job& job)
{
    if (job.Printout == nullptr) job.Printout = std::tmpfile();
    if (job.Printout == nullptr) {
        NoteFault(job, "no room for the printout: " + ErrorText(errno));
        return false;
    }
    int64_t since = PrinterClockMs();
    return Connect(job, since) && CreateJob(job, since) && StartDocument(job) && ResendPrintout(job);
}

// Written where the last delivered byte ends, so a piece that failed and is sent
// again is kept once.
bool KeepDelivered(Job& job, const void* bytes, std::size_t count)
{
    return std::fseek(job.Printout, job.Delivered, SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, count, job.Printout) == count && std::fflush(job.Printout) == 0;
}

void ForgetPrintout(Job& job)
{
    if (job.Printout != nullptr) std::fclose(job.Printout);
    job.Printout = nullptr;
    job.Delivered = 0;
}

// Job names are text on the wire; anything beyond printable ASCII is shown as '?'
// rather than sent as bytes the server would refuse as malformed.
std::string NameFromTitle(std::string_view title)
{
    std::string name(title);
    for (char& c : name) {
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return name;
}

// The server's answer to the whole document. Esc while it is awaited stops the
// printout like Esc at any other wait: the job is cancelled, and as nothing reads keys
// after it, the Esc is taken here.
uint16_t FinishJob(Job& job)
{
    AgentAnswer answer =
        AskAgent(job.Worker, Request(AgentCommand::Finish), PrinterClockMs(), StallLimitMs(), EscRule::Stops);
    if (Answered(job, answer)) {
        CloseJob(job);
        return 0;
    }
    AbandonJob(job);
    if (answer.Wait != WaitState::Stopped) return ErrorWriteFault;
    TakeEsc();
    return 0;
}

}  // namespace

void SpoolerSelect(std::string_view setting)
{
    AbandonJob(Current);
    ForgetPrintout(Current);
    Current.Setting = setting;
    Current.PrinterUri.clear();
    Current.Resource.clear();
}

// Without a default the printout goes to the parallel port, which is no fault, so the
// look-up's faults are not told. A stop meanwhile selects the spooler all the same,
// whose write then brings the stop to the printing module instead of the port taking
// the printout.
bool SpoolerSelectDefault()
{
    SpoolerSelect(CupsPrefix);
    if (!StartAgent(Current.Worker)) return false;
    AgentAnswer answer =
        AskAgent(Current.Worker, FindRequest(Current), PrinterClockMs(), StallLimitMs(), EscRule::Stops);
    if (Done(answer)) {
        KeepWhere(Current, answer.Text);
        return true;
    }
    StopAgent(Current.Worker);
    return answer.Wait == WaitState::Stopped;
}

void SpoolerJobName(std::string_view title) { Current.Name = NameFromTitle(title); }

uint16_t SpoolerWrite(const void* bytes, std::size_t count)
{
    if (!Current.DocumentOpen && !StartJob(Current)) {
        AbandonJob(Current);
        return ErrorWriteFault;
    }
    // libcups ends a document at a write of no bytes, so an empty piece (a blank
    // line's text) must not reach it.
    if (count == 0) return 0;
    if (!KeepDelivered(Current, bytes, count)) {
        NoteFault(Current, "no room for the printout: " + ErrorText(errno));
        AbandonJob(Current);
        return ErrorWriteFault;
    }
    if (!Deliver(Current, std::string(static_cast<const char*>(bytes), count))) {
        AbandonJob(Current);
        return ErrorWriteFault;
    }
    Current.Delivered += static_cast<long>(count);
    return 0;
}

uint16_t SpoolerEndJob(bool stopped)
{
    uint16_t ended = 0;
    if (stopped) {
        AbandonJob(Current);
    } else if (Current.DocumentOpen) {
        ended = FinishJob(Current);
    } else {
        // A job that broke and was never started again has not printed what the
        // printout delivered to it.
        ended = Current.Delivered == 0 ? 0 : ErrorWriteFault;
        AbandonJob(Current);
    }
    ForgetPrintout(Current);
    return ended;
}

}  // namespace platform
