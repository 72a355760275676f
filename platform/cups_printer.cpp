#include "platform/cups_printer.h"

#include <cups/cups.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/runtime.h"
#include "platform/sigpipe_guard.h"

namespace platform {

namespace {

constexpr std::string_view CupsPrefix = "cups:";
constexpr int ConnectTimeoutMs = 10000;
// A server that answers nothing for this long counts as gone, so the user is asked
// instead of the shell hanging.
constexpr std::chrono::milliseconds StallLimit {10000};
// Waiting goes in short slices so that a break and the screen are seen to meanwhile.
constexpr double WaitSliceSeconds = 0.1;
constexpr std::chrono::milliseconds BusyRetryDelay {100};
// Cancelling a broken job is a courtesy to the server; it must not keep the user long.
constexpr int CancelTimeoutMs = 2000;

std::string Setting;
std::string JobName;

// The job of the printout under way.
http_t* Http = nullptr;
cups_dest_t* Dest = nullptr;
cups_dinfo_t* Info = nullptr;
std::string Resource;  // where the printer takes its requests
int JobId = 0;
std::chrono::steady_clock::time_point WaitStarted;

// Every byte the printout has delivered so far. A job that breaks is cancelled and a
// new one starts with these bytes, so the document that prints is the whole printout
// however often the user had to answer Y. It is a file because a printout may be as
// large as the file it prints.
std::FILE* Printout = nullptr;
long Delivered = 0;

bool IsUriTarget(std::string_view setting)
{
    return setting.starts_with("ipp://") || setting.starts_with("ipps://");
}

// libcups gives up a wait when this answers 0; until the stall limit it keeps waiting,
// with the screen and a pending break looked after between slices.
int KeepWaiting(http_t*, void*)
{
    CheckBreak();
    HostPoll();
    return std::chrono::steady_clock::now() - WaitStarted < StallLimit ? 1 : 0;
}

void BoundWaits(http_t* http)
{
    httpSetTimeout(http, WaitSliceSeconds, KeepWaiting, nullptr);
}

// Every call that may block on the server counts its stall from here.
void StartWait()
{
    WaitStarted = std::chrono::steady_clock::now();
}

// Every call that may block on the server counts its stall from its start.
template <typename Call>
auto Bounded(Call call)
{
    StartWait();
    return WithoutSigpipe(call);
}

http_t* ConnectToServer()
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                ConnectTimeoutMs, nullptr);
    if (http != nullptr) BoundWaits(http);
    return http;
}

// "cups:" is the default destination, "cups:NAME" a queue, both asked of the CUPS
// server; a printer URI names the printer itself.
bool FindDestination()
{
    if (IsUriTarget(Setting)) {
        Dest = cupsGetDestWithURI(nullptr, Setting.c_str());
        if (Dest == nullptr) return false;
        Http = cupsConnectDest(Dest, CUPS_DEST_FLAGS_DEVICE, ConnectTimeoutMs, nullptr, nullptr, 0,
                               nullptr, nullptr);
        if (Http != nullptr) BoundWaits(Http);
        return Http != nullptr;
    }
    Http = ConnectToServer();
    if (Http == nullptr) return false;
    std::string queue = Setting.substr(CupsPrefix.size());
    Dest = Bounded([&] { return cupsGetNamedDest(Http, queue.empty() ? nullptr : queue.c_str(), nullptr); });
    return Dest != nullptr;
}

// The path of the destination's printer URI, to which the document goes.
bool FindResource()
{
    const char* uri = IsUriTarget(Setting) ? Setting.c_str()
                                           : cupsGetOption("printer-uri-supported", Dest->num_options, Dest->options);
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (uri == nullptr || httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host,
                                          sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        return false;
    }
    Resource = resource;
    return true;
}

const char* JobTitle()
{
    return JobName.empty() ? nullptr : JobName.c_str();
}

bool WriteToJob(const void* bytes, std::size_t count)
{
    return Bounded([&] {
        return cupsWriteRequestData(Http, static_cast<const char*>(bytes), count) == HTTP_STATUS_CONTINUE &&
               httpFlushWrite(Http) >= 0;
    });
}

bool ResendPrintout()
{
    char chunk[8192];
    std::rewind(Printout);
    for (long left = Delivered; left > 0;) {
        std::size_t want = left < long{sizeof chunk} ? static_cast<std::size_t>(left) : sizeof chunk;
        std::size_t got = std::fread(chunk, 1, want, Printout);
        if (got == 0 || !WriteToJob(chunk, got)) return false;
        left -= static_cast<long>(got);
    }
    return true;
}

void CloseJob()
{
    if (Info != nullptr) cupsFreeDestInfo(Info);
    if (Dest != nullptr) cupsFreeDests(1, Dest);
    if (Http != nullptr) httpClose(Http);
    Info = nullptr;
    Dest = nullptr;
    Http = nullptr;
    JobId = 0;
}

// The broken connection is in the middle of a request, so the cancel goes through a
// new one; a server that cannot be reached has lost the job anyway.
void CancelJob()
{
    if (JobId == 0) return;
    http_t* http = IsUriTarget(Setting)
                       ? cupsConnectDest(Dest, CUPS_DEST_FLAGS_DEVICE, CancelTimeoutMs, nullptr, nullptr, 0,
                                         nullptr, nullptr)
                       : httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                      CancelTimeoutMs, nullptr);
    if (http == nullptr) return;
    BoundWaits(http);
    Bounded([&] { return cupsCancelDestJob(http, Dest, JobId); });
    httpClose(http);
}

void AbandonJob()
{
    CancelJob();
    CloseJob();
}

bool Succeeded(ipp_status_t status)
{
    return status <= IPP_STATUS_OK_CONFLICTING;
}

// A printer still busy with the job before is waited for as long as a stalled one.
bool CreateJob()
{
    auto create = [] { return cupsCreateDestJob(Http, Dest, Info, &JobId, JobTitle(), 0, nullptr); };
    ipp_status_t created = Bounded(create);
    for (auto busySince = std::chrono::steady_clock::now(); created == IPP_STATUS_ERROR_BUSY;) {
        WaitStarted = busySince;
        if (KeepWaiting(Http, nullptr) == 0) return false;
        std::this_thread::sleep_for(BusyRetryDelay);
        created = Bounded(create);
    }
    return Succeeded(created) && JobId != 0;
}

bool StartJob()
{
    if (Printout == nullptr) Printout = std::tmpfile();
    if (Printout == nullptr || !FindDestination() || !FindResource()) return false;
    Info = Bounded([] { return cupsCopyDestInfo(Http, Dest); });
    if (Info == nullptr || !CreateJob()) return false;
    // Plain text lets a spooler with a driver lay out the pages and honour form feeds.
    http_status_t started = Bounded([] {
        return cupsStartDestDocument(Http, Dest, Info, JobId, JobTitle(), CUPS_FORMAT_TEXT, 0, nullptr, 1);
    });
    return started == HTTP_STATUS_CONTINUE && ResendPrintout();
}

// Written where the last delivered byte ends, so a piece that failed and is sent
// again is kept once.
bool KeepDelivered(const void* bytes, std::size_t count)
{
    return std::fseek(Printout, Delivered, SEEK_SET) == 0 && std::fwrite(bytes, 1, count, Printout) == count &&
           std::fflush(Printout) == 0;
}

void ForgetPrintout()
{
    if (Printout != nullptr) std::fclose(Printout);
    Printout = nullptr;
    Delivered = 0;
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

}  // namespace

bool IsSpoolerTarget(std::string_view setting)
{
    return setting.starts_with(CupsPrefix) || IsUriTarget(setting);
}

bool SpoolerHasDefault()
{
    http_t* http = ConnectToServer();
    if (http == nullptr) return false;
    cups_dest_t* dest = Bounded([&] { return cupsGetNamedDest(http, nullptr, nullptr); });
    httpClose(http);
    if (dest == nullptr) return false;
    cupsFreeDests(1, dest);
    return true;
}

void SpoolerSelect(std::string_view setting)
{
    AbandonJob();
    ForgetPrintout();
    Setting = setting;
}

void SpoolerJobName(std::string_view title)
{
    JobName = NameFromTitle(title);
}

uint16_t SpoolerWrite(const void* bytes, std::size_t count)
{
    if (Http == nullptr && !StartJob()) {
        AbandonJob();
        return ErrorWriteFault;
    }
    // libcups ends a document at a write of no bytes, so an empty piece (a blank
    // line's text) must not reach it.
    if (count == 0) return 0;
    if (!KeepDelivered(bytes, count) || !WriteToJob(bytes, count)) {
        AbandonJob();
        return ErrorWriteFault;
    }
    Delivered += static_cast<long>(count);
    return 0;
}

uint16_t SpoolerEndJob()
{
    bool completed;
    if (Http != nullptr) {
        // The server's answer to the document is read here rather than through
        // cupsFinishDestDocument, which reports an older status when the connection
        // has gone.
        ipp_t* answer = Bounded([] { return cupsGetResponse(Http, Resource.c_str()); });
        completed = answer != nullptr && Succeeded(ippGetStatusCode(answer));
        ippDelete(answer);
        if (!completed) CancelJob();
        CloseJob();
    } else {
        // A job that broke and was never started again has not printed what the
        // printout delivered to it.
        completed = Delivered == 0;
    }
    ForgetPrintout();
    return completed ? 0 : ErrorWriteFault;
}

}  // namespace platform
