// The spooler client for CUPS queues and IPP printers, on libcups.

#include "platform/spooler.h"

#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/cups_library.h"
#include "platform/posix/cups_targets.h"
#include "platform/posix/sigpipe_guard.h"
#include "platform/printer_faults.h"
#include "platform/printer_wait.h"

namespace platform {

namespace {

constexpr std::string_view StallCause = "the print server answered nothing for 10 seconds";
// Cancelling a job the user stopped must not keep the user long; a server that does
// not answer that soon will hardly print the job either.
constexpr int64_t CancelLimitMs = 2000;

// Where the requests of the destination go.
struct Server {
    std::string Host;  // a name, an address, or the path of a domain socket
    int Port = 0;
    http_encryption_t Encryption = HTTP_ENCRYPTION_IF_REQUESTED;
};

std::string Setting;
std::string JobName;

// The destination and the job of the printout under way. Every request goes over a
// connection of our own, whose waits go in slices that look after the user.
Server Where;
std::string PrinterUri;  // the printer the requests name
std::string Resource;    // where on the server they go
http_t* Http = nullptr;
int JobId = 0;
bool DocumentOpen = false;  // the document's bytes may be written
// Esc ended a wait in the middle of the job. The job is cancelled once the printout
// ends: until the printing module has read that Esc, it would cut the cancel short.
bool Interrupted = false;

int64_t WaitStarted = 0;
int64_t WaitLimitMs = UserStallLimitMs;
WaitState LastWait = WaitState::Waiting;
// Faults of a look-up whose failure has another way out, or of a cancel, which
// follows a fault told already, are not told.
bool Quiet = false;

// Every byte the printout has delivered so far. A job that breaks is cancelled and a
// new one starts with these bytes, so the document that prints is the whole printout
// however often the user had to answer Y. It is a file because a printout may be as
// large as the file it prints.
std::FILE* Printout = nullptr;
long Delivered = 0;

std::string TargetName() { return Setting == CupsPrefix ? "the CUPS default destination" : Setting; }

// A wait the user ended with Esc is no fault.
void NoteCause(std::string_view cause)
{
    if (!Quiet && LastWait != WaitState::Stopped) NotePrinterFault(TargetName(), cause);
}

// A call that failed because its wait ran out is told as a stall.
void NoteFault(std::string_view cause) { NoteCause(LastWait == WaitState::Stalled ? StallCause : cause); }

// libcups leaves its last status alone when a connection just ends.
std::string LastCupsError()
{
    if (cups::cupsLastError() <= IPP_STATUS_OK_CONFLICTING) return "the connection was closed";
    return cups::cupsLastErrorString();
}

// libcups gives up a wait when this answers 0, and calls it after every slice in
// which the server sent or took nothing.
int KeepWaiting(http_t*, void*)
{
    LastWait = CheckWait(WaitStarted, WaitLimitMs);
    return LastWait == WaitState::Waiting ? 1 : 0;
}

void StartWait()
{
    WaitStarted = PrinterClockMs();
    LastWait = WaitState::Waiting;
}

// Every call that may block on the server counts its stall from its start.
template <typename Call>
auto Bounded(Call call)
{
    StartWait();
    return WithoutSigpipe(call);
}

// A background look-up writes into its record until it has finished; one that could
// not be cancelled keeps it.
struct Lookup {
    gaicb Request{};
    addrinfo Hints{};
    std::string Host, Service;
};

void EndLookup(Lookup* lookup)
{
    int state = gai_cancel(&lookup->Request);
    if (state == EAI_NOTCANCELED) return;
    if (state == EAI_ALLDONE && lookup->Request.ar_result != nullptr) freeaddrinfo(lookup->Request.ar_result);
    delete lookup;
}

void AppendAddresses(const addrinfo* found, std::vector<http_addr_t>& addresses)
{
    for (; found != nullptr; found = found->ai_next) {
        http_addr_t address{};
        std::memcpy(&address, found->ai_addr, std::min<std::size_t>(found->ai_addrlen, sizeof address));
        addresses.push_back(address);
    }
}

// Host names are looked up in the background, so that a slow name service (a .local
// printer that is off) is waited for in slices like the server itself.
bool Resolve(const Server& server, std::vector<http_addr_t>& addresses)
{
    auto* lookup = new Lookup;
    lookup->Host = server.Host;
    lookup->Service = std::to_string(server.Port);
    lookup->Hints.ai_family = AF_UNSPEC;
    lookup->Hints.ai_socktype = SOCK_STREAM;
    lookup->Request.ar_name = lookup->Host.c_str();
    lookup->Request.ar_service = lookup->Service.c_str();
    lookup->Request.ar_request = &lookup->Hints;
    gaicb* list[] = {&lookup->Request};
    StartWait();
    int state = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (state == 0) state = gai_error(&lookup->Request);
    while (state == EAI_INPROGRESS) {
        LastWait = CheckWait(WaitStarted, WaitLimitMs);
        if (LastWait != WaitState::Waiting) break;
        timespec slice{0, long{WaitSliceMs} * 1000000};
        gai_suspend(list, 1, &slice);
        state = gai_error(&lookup->Request);
    }
    if (state != 0) {
        NoteFault("cannot find " + server.Host + ": " + gai_strerror(state));
        EndLookup(lookup);
        return false;
    }
    AppendAddresses(lookup->Request.ar_result, addresses);
    EndLookup(lookup);
    return true;
}

// A numeric address needs no name service, so it is taken at once, without a
// background look-up.
bool ResolveNumeric(const Server& server, std::vector<http_addr_t>& addresses)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(server.Host.c_str(), std::to_string(server.Port).c_str(), &hints, &found) != 0) return false;
    AppendAddresses(found, addresses);
    freeaddrinfo(found);
    return true;
}

bool AddressesOf(const Server& server, std::vector<http_addr_t>& addresses)
{
    if (!server.Host.starts_with('/')) return ResolveNumeric(server, addresses) || Resolve(server, addresses);
    http_addr_t address{};
    address.un.sun_family = AF_LOCAL;
    std::snprintf(address.un.sun_path, sizeof address.un.sun_path, "%s", server.Host.c_str());
    addresses.push_back(address);
    return true;
}

// libcups' own connect cannot be interrupted, so a connection of ours, made in slices,
// first shows that the server answers at this address; libcups then connects to it at
// once. 0, or the reason the server cannot be reached.
int Reach(const http_addr_t& address)
{
    int fd = socket(address.addr.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int error = connect(fd, &address.addr, static_cast<socklen_t>(cups::httpAddrLength(&address))) == 0 ? 0 : errno;
    while (error == EINPROGRESS || error == EINTR) {
        LastWait = CheckWait(WaitStarted, WaitLimitMs);
        if (LastWait != WaitState::Waiting) break;
        pollfd connecting{fd, POLLOUT, 0};
        socklen_t length = sizeof error;
        if (poll(&connecting, 1, WaitSliceMs) > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    close(fd);
    return error;
}

std::string Described(const Server& server)
{
    return server.Host.starts_with('/') ? server.Host : server.Host + ":" + std::to_string(server.Port);
}

http_t* ConnectTo(const Server& server, const http_addr_t& address)
{
    auto* list = static_cast<http_addrlist_t*>(std::calloc(1, sizeof(http_addrlist_t)));
    if (list == nullptr) return nullptr;
    list->addr = address;
    http_t* http = cups::httpConnect2(server.Host.c_str(), server.Port, list, address.addr.sa_family, server.Encryption,
                                      1, 0, nullptr);
    cups::httpAddrFreeList(list);
    if (http == nullptr) return nullptr;
    cups::httpSetTimeout(http, WaitSliceMs / 1000.0, KeepWaiting, nullptr);
    if (Bounded([&] { return cups::httpReconnect2(http, static_cast<int>(WaitLimitMs), nullptr); }) == 0) return http;
    NoteFault("cannot connect to " + Described(server) + ": " + LastCupsError());
    cups::httpClose(http);
    return nullptr;
}

http_t* Connect(const Server& server)
{
    std::vector<http_addr_t> addresses;
    if (!AddressesOf(server, addresses)) return nullptr;
    int error = EHOSTUNREACH;
    StartWait();
    for (const http_addr_t& address : addresses) {
        error = Reach(address);
        if (error == 0) return ConnectTo(server, address);
        if (LastWait != WaitState::Waiting) break;
    }
    NoteFault("cannot connect to " + Described(server) + ": " + ErrorText(error));
    return nullptr;
}

// A printer URI names the printer and its server; the queues of "cups:" are on the
// CUPS server that the client settings name.
bool FindServer()
{
    if (!IsPrinterUri(Setting)) {
        Where = {cups::cupsServer(), cups::ippPort(), cups::cupsEncryption()};
        return true;
    }
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (cups::httpSeparateURI(HTTP_URI_CODING_ALL, Setting.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                              sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        NoteFault("not a printer URI");
        return false;
    }
    Where = {host, port, std::string_view(scheme) == "ipps" ? HTTP_ENCRYPTION_ALWAYS : cups::cupsEncryption()};
    PrinterUri = Setting;
    Resource = resource;
    return true;
}

ipp_t* NewRequest(ipp_op_t operation)
{
    ipp_t* request = cups::ippNewRequest(operation);
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri.c_str());
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups::cupsUser());
    return request;
}

std::string StringOf(ipp_t* answer, const char* name, ipp_tag_t tag)
{
    ipp_attribute_t* attribute = answer != nullptr ? cups::ippFindAttribute(answer, name, tag) : nullptr;
    const char* value = attribute != nullptr ? cups::ippGetString(attribute, 0, nullptr) : nullptr;
    return value != nullptr ? value : "";
}

// The user's default as lpoptions keeps it: a line "Default NAME[/INSTANCE] ...".
std::string LpoptionsDefault(const std::string& path)
{
    std::ifstream in(path);
    std::string line, word, name;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        if (words >> word >> name && strcasecmp(word.c_str(), "Default") == 0) return name.substr(0, name.find('/'));
    }
    return "";
}

// The default destination as CUPS clients choose it: the environment, the user's and
// then the system's lpoptions, and last the server's own default.
std::string DefaultQueue()
{
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* name = std::getenv(variable);
        if (name != nullptr && *name != '\0' && std::string_view(name) != "lp") return name;
    }
    const char* home = std::getenv("HOME");
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    for (const std::string& path : {std::string(home != nullptr ? home : "") + "/.cups/lpoptions",
                                    std::string(serverRoot != nullptr ? serverRoot : "/etc/cups") + "/lpoptions"}) {
        std::string name = LpoptionsDefault(path);
        if (!name.empty()) return name;
    }
    ipp_t* request = cups::ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* answer = Bounded([&] { return cups::cupsDoRequest(Http, request, "/"); });
    std::string name = StringOf(answer, "printer-name", IPP_TAG_NAME);
    cups::ippDelete(answer);
    return name;
}

bool FindQueue()
{
    if (!PrinterUri.empty()) return true;
    std::string queue = Setting.substr(CupsPrefix.size());
    if (queue.empty()) queue = DefaultQueue();
    if (queue.empty()) {
        NoteFault("CUPS has no default destination");
        return false;
    }
    char uri[1024];
    cups::httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups::ippPort(),
                           "/printers/%s", queue.c_str());
    PrinterUri = uri;
    Resource = "/printers/" + queue;
    return true;
}

bool OpenConnection()
{
    if (Http == nullptr) {
        if (Where.Host.empty() && !FindServer()) return false;
        Http = Connect(Where);
    }
    return Http != nullptr && FindQueue();
}

bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_CONFLICTING; }

std::string Refusal(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND: return IsPrinterUri(Setting) ? "no such printer" : "no such queue";
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return IsPrinterUri(Setting) ? "the printer does not accept jobs" : "the queue does not accept jobs";
    case IPP_STATUS_ERROR_BUSY: return "the printer stayed busy for 10 seconds";
    default: return LastCupsError();
    }
}

ipp_status_t RequestJob()
{
    ipp_t* request = NewRequest(IPP_OP_CREATE_JOB);
    if (!JobName.empty())
        cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, JobName.c_str());
    ipp_t* answer = Bounded([&] { return cups::cupsDoRequest(Http, request, Resource.c_str()); });
    ipp_attribute_t* id = answer != nullptr ? cups::ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER) : nullptr;
    JobId = id != nullptr ? cups::ippGetInteger(id, 0) : 0;
    ipp_status_t status = answer != nullptr ? cups::ippGetStatusCode(answer) : cups::cupsLastError();
    cups::ippDelete(answer);
    return status;
}

// A printer still busy with the job before is waited for as long as a stalled one.
bool CreateJob()
{
    ipp_status_t status = RequestJob();
    for (int64_t busySince = PrinterClockMs(); status == IPP_STATUS_ERROR_BUSY;) {
        LastWait = CheckWait(busySince, WaitLimitMs);
        if (LastWait != WaitState::Waiting) break;
        poll(nullptr, 0, WaitSliceMs);
        status = RequestJob();
    }
    if (Succeeded(status) && JobId != 0) return true;
    if (status == IPP_STATUS_ERROR_BUSY)
        NoteCause(Refusal(status));
    else
        NoteFault(Refusal(status));
    return false;
}

bool StartDocument()
{
    ipp_t* request = NewRequest(IPP_OP_SEND_DOCUMENT);
    cups::ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", JobId);
    // Plain text lets a spooler with a driver lay out the pages and honour form feeds.
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_TEXT);
    cups::ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
    http_status_t started =
        Bounded([&] { return cups::cupsSendRequest(Http, request, Resource.c_str(), CUPS_LENGTH_VARIABLE); });
    cups::ippDelete(request);
    DocumentOpen = started == HTTP_STATUS_CONTINUE;
    if (!DocumentOpen) NoteFault(LastCupsError());
    return DocumentOpen;
}

bool WriteToJob(const void* bytes, std::size_t count)
{
    bool written = Bounded([&] {
        return cups::cupsWriteRequestData(Http, static_cast<const char*>(bytes), count) == HTTP_STATUS_CONTINUE &&
               cups::httpFlushWrite(Http) >= 0;
    });
    if (!written) NoteFault("the connection to the print server broke: " + LastCupsError());
    return written;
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
    if (Http != nullptr) cups::httpClose(Http);
    Http = nullptr;
    JobId = 0;
    DocumentOpen = false;
    Interrupted = false;
}

// The job's connection is in the middle of a request, so the cancel goes through a new
// one, before the job's own is closed: a job whose document breaks off may otherwise
// print what it holds. A server that cannot be reached has lost the job anyway.
void CancelJob()
{
    if (JobId == 0) return;
    Quiet = true;
    WaitLimitMs = CancelLimitMs;
    http_t* http = Connect(Where);
    if (http != nullptr) {
        ipp_t* request = NewRequest(IPP_OP_CANCEL_JOB);
        cups::ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", JobId);
        cups::ippDelete(Bounded([&] { return cups::cupsDoRequest(http, request, Resource.c_str()); }));
        cups::httpClose(http);
    }
    WaitLimitMs = StallLimitMs();
    Quiet = false;
}

void AbandonJob()
{
    CancelJob();
    CloseJob();
}

bool StartJob()
{
    if (!cups::LoadCups()) {
        NoteFault("libcups could not be loaded: " + cups::LoadError());
        return false;
    }
    if (Printout == nullptr) Printout = std::tmpfile();
    if (Printout == nullptr) {
        NoteFault("no room for the printout: " + ErrorText(errno));
        return false;
    }
    return OpenConnection() && CreateJob() && StartDocument() && ResendPrintout();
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

// A job that broke is given up at once; one the user stopped waits for the end of
// the printout.
uint16_t JobFault()
{
    Interrupted = LastWait == WaitState::Stopped;
    if (!Interrupted) AbandonJob();
    return ErrorWriteFault;
}

}  // namespace

void SpoolerSelect(std::string_view setting)
{
    AbandonJob();
    ForgetPrintout();
    Setting = setting;
    Where = {};
    PrinterUri.clear();
    Resource.clear();
}

// Without a default the printout goes to the parallel port, which is no fault. A stop
// meanwhile selects the spooler all the same, whose write then brings the stop to the
// printing module instead of the port taking the printout.
bool SpoolerSelectDefault()
{
    SpoolerSelect(CupsPrefix);
    if (!cups::LoadCups()) return false;
    LastWait = WaitState::Waiting;
    Quiet = true;
    bool found = OpenConnection();
    Quiet = false;
    if (!found) CloseJob();
    return found || LastWait == WaitState::Stopped;
}

void SpoolerJobName(std::string_view title) { JobName = NameFromTitle(title); }

uint16_t SpoolerWrite(const void* bytes, std::size_t count)
{
    LastWait = WaitState::Waiting;
    if (Interrupted) AbandonJob();
    if (!DocumentOpen && !StartJob()) return JobFault();
    // libcups ends a document at a write of no bytes, so an empty piece (a blank
    // line's text) must not reach it.
    if (count == 0) return 0;
    if (!KeepDelivered(bytes, count)) {
        NoteFault("no room for the printout: " + ErrorText(errno));
        return JobFault();
    }
    if (!WriteToJob(bytes, count)) return JobFault();
    Delivered += static_cast<long>(count);
    return 0;
}

uint16_t SpoolerEndJob(bool stopped)
{
    LastWait = WaitState::Waiting;
    bool completed = true;
    if (stopped) {
        AbandonJob();
    } else if (DocumentOpen && !Interrupted) {
        // The server's answer to the document is read here rather than through
        // cupsFinishDestDocument, which reports an older status when the connection
        // has gone.
        ipp_t* answer = Bounded([] { return cups::cupsGetResponse(Http, Resource.c_str()); });
        completed = answer != nullptr && Succeeded(cups::ippGetStatusCode(answer));
        if (!completed) NoteFault("the job was not completed: " + LastCupsError());
        cups::ippDelete(answer);
        if (completed)
            CloseJob();
        else
            AbandonJob();
    } else {
        // A job that broke and was never started again has not printed what the
        // printout delivered to it.
        completed = Delivered == 0;
        AbandonJob();
    }
    ForgetPrintout();
    return completed ? 0 : ErrorWriteFault;
}

}  // namespace platform
