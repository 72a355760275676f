#include "platform/posix/cups_requests.h"

#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/posix/cups_agent.h"
#include "platform/posix/cups_library.h"
#include "platform/posix/cups_targets.h"
#include "platform/posix/socket_counts.h"
#include "platform/printer_faults.h"

namespace platform {

namespace {

// A server may send the request on elsewhere this often, within the request's deadline.
constexpr int MostRedirects = 3;
// The agent's heap may grow this much beyond what it had at its start: an answer
// that would take more (an IPP answer without end, a header block without end) ends
// the agent's request instead of the machine's memory.
constexpr rlim_t HeapAllowance = rlim_t{64} << 20;
// lpoptions holds a line or two; a larger file is no lpoptions file.
constexpr std::streamoff LargestLpoptions = 1 << 20;
// How often the watch looks at what the server has sent.
constexpr int WatchEveryMs = 50;
// libcups' own waits are left long: the shell ends a request at its deadline.
constexpr int ConnectLimitMs = 60000;

// Asked by libcups whenever one of its waits for the server (the TLS handshake, an
// answer) has passed its time: it waits on, so that a request ends only at the
// shell's deadline, with the deadline's cause, and never at libcups' own ten seconds
// with an error of its choosing.
int KeepWaiting(http_t*, void*) { return 1; }

// Where the requests of the destination go.
struct Server {
    std::string Host;  // a name, an address, or the path of a domain socket
    int Port = 0;
    http_encryption_t Encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    bool Secure = false;  // the destination's scheme is https or ipps
};

// What the agent knows of the destination and its job.
struct Session {
    int Replies = -1;
    std::mutex Replying;          // the watch and the requests both reply
    std::atomic<int> Socket{-1};  // the connection's, for the watch
    std::string Setting;
    Server Where;
    std::string PrinterUri;  // the printer the requests name
    std::string Resource;    // where on the server they go
    http_t* Http = nullptr;
};

bool WriteAll(int fd, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t written = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

bool ReadMessage(int fd, std::string& pending, AgentMessage& message)
{
    char chunk[8192];
    while (!DecodeMessage(pending, message)) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        pending.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

void Reply(Session& session, AgentReply kind, int32_t number = 0, std::string text = "")
{
    std::lock_guard<std::mutex> hold(session.Replying);
    WriteAll(session.Replies, EncodeMessage({static_cast<uint8_t>(kind), number, std::move(text)}));
}

// Tells the shell, while libcups waits, how much the server has sent: a server that
// keeps sending is told from one that sends nothing.
void WatchReceiving(Session& session, const std::atomic<bool>& ending)
{
    uint64_t told = 0;
    while (!ending) {
        int fd = session.Socket;
        uint64_t received = fd >= 0 ? BytesReceived(fd) : told;
        if (received != told) {
            told = received;
            Reply(session, AgentReply::Received, static_cast<int32_t>(told & 0x7FFFFFFF));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(WatchEveryMs));
    }
}

void Tell(Session& session, AgentPhase phase) { Reply(session, AgentReply::Phase, static_cast<int32_t>(phase)); }

rlim_t HeapKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string name;
    rlim_t kilobytes = 0;
    while (status >> name) {
        if (name == "VmData:" && status >> kilobytes) break;
        status.ignore(1 << 16, '\n');
    }
    return kilobytes;
}

void LimitHeap()
{
    rlim_t bytes = HeapKilobytes() * 1024 + HeapAllowance;
    rlimit heap{bytes, bytes};
    setrlimit(RLIMIT_DATA, &heap);
}

// An answer that took the heap to its limit failed for its size, whatever libcups says.
bool HeapSpent()
{
    rlimit heap{};
    return getrlimit(RLIMIT_DATA, &heap) == 0 && heap.rlim_cur != RLIM_INFINITY &&
           HeapKilobytes() * 1024 + HeapAllowance / 4 > heap.rlim_cur;
}

std::string HttpStatusText(http_status_t status)
{
    return std::to_string(static_cast<int>(status)) + " " + cups::httpStatus(status);
}

bool IsRedirect(http_status_t status) { return status >= 300 && status < 400; }

std::string ConnectionFault(http_t* http)
{
    int error = http != nullptr ? cups::httpError(http) : errno;
    if (HeapSpent()) return "the print server's answer was larger than " + std::to_string(HeapAllowance >> 20) + " MiB";
    // libcups marks an answer it could not read as IPP with EINVAL.
    if (error == EINVAL) return "the print server sent an answer that is not IPP";
    if (error == 0) return "the print server closed the connection";
    return "the connection to the print server broke: " + ErrorText(error);
}

// Why a request got no IPP answer, from the HTTP status it ended with.
std::string HttpFault(http_t* http, http_status_t status)
{
    if (status == HTTP_STATUS_ERROR) return ConnectionFault(http);
    if (status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED || status == HTTP_STATUS_UNAUTHORIZED)
        return "the print server asks for a password";
    if (IsRedirect(status)) return "the print server sent the request elsewhere (" + HttpStatusText(status) + ")";
    if (status < 400) return "the print server answered " + HttpStatusText(status) + " instead of an IPP answer";
    return "the print server answered " + HttpStatusText(status);
}

std::string Described(const Server& server)
{
    return server.Host.starts_with('/') ? server.Host : server.Host + ":" + std::to_string(server.Port);
}

void Disconnect(Session& session)
{
    session.Socket = -1;
    if (session.Http != nullptr) cups::httpClose(session.Http);
    session.Http = nullptr;
}

// libcups tells every failed connect as "host is down", so a connection of our own
// first finds the reason the server cannot be reached: 0 once one address answers.
int Reach(const http_addrlist_t* addresses)
{
    int error = EHOSTUNREACH;
    for (; addresses != nullptr; addresses = addresses->next) {
        int fd = socket(addresses->addr.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        bool reached =
            connect(fd, &addresses->addr.addr, static_cast<socklen_t>(cups::httpAddrLength(&addresses->addr))) == 0;
        error = reached ? 0 : errno;
        close(fd);
        if (reached) return 0;
    }
    return error;
}

bool Connect(Session& session, std::string& cause)
{
    const Server& server = session.Where;
    Tell(session, AgentPhase::LookingUp);
    http_addrlist_t* addresses =
        cups::httpAddrGetList(server.Host.c_str(), AF_UNSPEC, std::to_string(server.Port).c_str());
    if (addresses == nullptr) {
        cause = "cannot find " + server.Host;
        return false;
    }
    Tell(session, AgentPhase::Connecting);
    if (int error = Reach(addresses); error != 0) {
        cups::httpAddrFreeList(addresses);
        cause = "cannot connect to " + Described(server) + ": " + ErrorText(error);
        return false;
    }
    session.Http =
        cups::httpConnect2(server.Host.c_str(), server.Port, addresses, AF_UNSPEC, server.Encryption, 1, 0, nullptr);
    cups::httpAddrFreeList(addresses);
    if (session.Http != nullptr) cups::httpSetTimeout(session.Http, ConnectLimitMs / 1000.0, KeepWaiting, nullptr);
    if (session.Http != nullptr && cups::httpReconnect2(session.Http, ConnectLimitMs, nullptr) == 0) {
        session.Socket = cups::httpGetFd(session.Http);
        return true;
    }
    int error = session.Http != nullptr ? cups::httpError(session.Http) : ENOMEM;
    cause = "cannot connect to " + Described(server) + ": " + ErrorText(error);
    Disconnect(session);
    return false;
}

bool PlainScheme(std::string_view scheme) { return scheme == "http" || scheme == "ipp"; }
bool SecureScheme(std::string_view scheme) { return scheme == "https" || scheme == "ipps"; }

// A redirect is followed only on the same host, in the same scheme or from plain to
// encrypted, so that a server cannot send the printout to another machine.
bool FollowRedirect(Session& session, std::string& cause)
{
    const char* location = cups::httpGetField(session.Http, HTTP_FIELD_LOCATION);
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (location == nullptr ||
        cups::httpSeparateURI(HTTP_URI_CODING_ALL, location, scheme, sizeof scheme, user, sizeof user, host,
                              sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        cause = "the print server sent the request elsewhere without a usable address";
        return false;
    }
    bool secure = SecureScheme(scheme);
    bool allowed =
        strcasecmp(host, session.Where.Host.c_str()) == 0 && (secure || (PlainScheme(scheme) && !session.Where.Secure));
    if (!allowed) {
        cause = std::string("the print server sent the request to another place: ") + location;
        return false;
    }
    Disconnect(session);
    session.Where.Port = port;
    session.Where.Secure = secure;
    if (secure) session.Where.Encryption = HTTP_ENCRYPTION_ALWAYS;
    session.Resource = resource;
    return Connect(session, cause);
}

// One IPP request and its answer, following redirects and logging in as libcups can
// without a password. The answer, or nullptr with the cause.
ipp_t* Exchange(Session& session, ipp_t* request, std::string& cause)
{
    for (int redirects = 0;;) {
        Tell(session, AgentPhase::Sending);
        // With its length given the request goes out whole; a length of 0 would send it
        // in chunks whose end comes only after a wait for 100 Continue.
        http_status_t status =
            cups::cupsSendRequest(session.Http, request, session.Resource.c_str(), cups::ippLength(request));
        ipp_t* answer = nullptr;
        if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
            Tell(session, AgentPhase::Answering);
            answer = cups::cupsGetResponse(session.Http, session.Resource.c_str());
            status = cups::httpGetStatus(session.Http);
        }
        if (answer != nullptr) return answer;
        if (!IsRedirect(status) || redirects == MostRedirects) {
            cause = redirects == MostRedirects && IsRedirect(status)
                        ? "the print server sent the request elsewhere " + std::to_string(redirects + 1) + " times"
                        : HttpFault(session.Http, status);
            return nullptr;
        }
        ++redirects;
        if (!FollowRedirect(session, cause)) return nullptr;
    }
}

ipp_t* NewRequest(const Session& session, ipp_op_t operation)
{
    ipp_t* request = cups::ippNewRequest(operation);
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, session.PrinterUri.c_str());
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups::cupsUser());
    return request;
}

std::string StringOf(ipp_t* answer, const char* name, ipp_tag_t tag)
{
    ipp_attribute_t* attribute = answer != nullptr ? cups::ippFindAttribute(answer, name, tag) : nullptr;
    const char* value = attribute != nullptr ? cups::ippGetString(attribute, 0, nullptr) : nullptr;
    return value != nullptr ? value : "";
}

bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_CONFLICTING; }

// The IPP status of an answer that refused the request, in words.
std::string Refusal(const Session& session, ipp_t* answer)
{
    bool printer = IsPrinterUri(session.Setting);
    switch (cups::ippGetStatusCode(answer)) {
    case IPP_STATUS_ERROR_NOT_FOUND: return printer ? "no such printer" : "no such queue";
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return printer ? "the printer does not accept jobs" : "the queue does not accept jobs";
    default: break;
    }
    std::string message = StringOf(answer, "status-message", IPP_TAG_TEXT);
    return !message.empty() ? message : cups::ippErrorString(cups::ippGetStatusCode(answer));
}

// The user's default as lpoptions keeps it: a line "Default NAME[/INSTANCE] ...". Only
// a regular file of a sensible size is read, so that a FIFO or a device named
// lpoptions cannot hold the request up or fill the memory.
std::string LpoptionsDefault(const std::string& path)
{
    struct stat file {};
    if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_size > LargestLpoptions) return "";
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
std::string DefaultQueue(Session& session, std::string& cause)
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
    // The server itself answers for its default; assign() keeps g++ 12 from a false
    // -Wrestrict of operator= with a literal.
    session.Resource.assign(1, '/');
    ipp_t* answer = Exchange(session, request, cause);
    cups::ippDelete(request);
    std::string name = StringOf(answer, "printer-name", IPP_TAG_NAME);
    cups::ippDelete(answer);
    if (name.empty() && cause.empty()) cause = "CUPS has no default destination";
    return name;
}

// A printer URI names the printer and its server; the queues of "cups:" are on the
// CUPS server that the client settings name.
bool FindServer(Session& session, std::string& cause)
{
    if (!IsPrinterUri(session.Setting)) {
        Tell(session, AgentPhase::Settings);
        session.Where = {cups::cupsServer(), cups::ippPort(), cups::cupsEncryption(), false};
        return true;
    }
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (cups::httpSeparateURI(HTTP_URI_CODING_ALL, session.Setting.c_str(), scheme, sizeof scheme, user, sizeof user,
                              host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
        cause = "not a printer URI";
        return false;
    }
    bool secure = std::string_view(scheme) == "ipps";
    session.Where = {host, port, secure ? HTTP_ENCRYPTION_ALWAYS : cups::cupsEncryption(), secure};
    session.PrinterUri = session.Setting;
    session.Resource = resource;
    return true;
}

bool FindQueue(Session& session, std::string& cause)
{
    std::string queue = session.Setting.substr(CupsPrefix.size());
    if (queue.empty()) queue = DefaultQueue(session, cause);
    if (queue.empty()) return false;
    char uri[1024];
    cups::httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups::ippPort(),
                           "/printers/%s", queue.c_str());
    session.PrinterUri = uri;
    session.Resource = "/printers/" + queue;
    return true;
}

// The request text: the setting, and the printer URI and resource when the shell
// knows them from an agent before.
void Find(Session& session, const std::string& text)
{
    std::istringstream lines(text);
    std::string uri, resource;
    std::getline(lines, session.Setting);
    std::getline(lines, uri);
    std::getline(lines, resource);
    std::string cause;
    bool found = FindServer(session, cause) && Connect(session, cause);
    if (found && !uri.empty()) {
        session.PrinterUri = uri;
        session.Resource = resource;
    } else if (found && session.PrinterUri.empty()) {
        found = FindQueue(session, cause);
    }
    if (found)
        Reply(session, AgentReply::Done, 0, session.PrinterUri + "\n" + session.Resource);
    else
        Reply(session, AgentReply::Fault, 0, cause);
}

void CreateJob(Session& session, const std::string& name)
{
    ipp_t* request = NewRequest(session, IPP_OP_CREATE_JOB);
    if (!name.empty()) cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
    std::string cause;
    ipp_t* answer = Exchange(session, request, cause);
    cups::ippDelete(request);
    ipp_attribute_t* id = answer != nullptr ? cups::ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER) : nullptr;
    int jobId = id != nullptr ? cups::ippGetInteger(id, 0) : 0;
    if (answer != nullptr && cups::ippGetStatusCode(answer) == IPP_STATUS_ERROR_BUSY)
        Reply(session, AgentReply::Busy);
    else if (answer != nullptr && Succeeded(cups::ippGetStatusCode(answer)) && jobId > 0)
        Reply(session, AgentReply::Done, jobId);
    else
        Reply(session, AgentReply::Fault, 0,
              answer == nullptr                           ? cause
              : Succeeded(cups::ippGetStatusCode(answer)) ? "the job got no id"
                                                          : Refusal(session, answer));
    cups::ippDelete(answer);
}

void StartDocument(Session& session, int32_t jobId)
{
    ipp_t* request = NewRequest(session, IPP_OP_SEND_DOCUMENT);
    cups::ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    // Plain text lets a spooler with a driver lay out the pages and honour form feeds.
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_TEXT);
    cups::ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
    Tell(session, AgentPhase::Sending);
    http_status_t started =
        cups::cupsSendRequest(session.Http, request, session.Resource.c_str(), CUPS_LENGTH_VARIABLE);
    cups::ippDelete(request);
    if (started == HTTP_STATUS_CONTINUE)
        Reply(session, AgentReply::Done);
    else
        Reply(session, AgentReply::Fault, 0, HttpFault(session.Http, started));
}

void Write(Session& session, const std::string& bytes)
{
    Tell(session, AgentPhase::Sending);
    http_status_t status = cups::cupsWriteRequestData(session.Http, bytes.data(), bytes.size());
    if (status == HTTP_STATUS_CONTINUE && cups::httpFlushWrite(session.Http) >= 0)
        Reply(session, AgentReply::Done);
    else
        Reply(session, AgentReply::Fault, 0,
              "the connection to the print server broke: " + HttpFault(session.Http, status));
}

// The server's answer to the document, read here rather than through
// cupsFinishDestDocument, which reports an older status when the connection has gone.
void Finish(Session& session)
{
    Tell(session, AgentPhase::Answering);
    ipp_t* answer = cups::cupsGetResponse(session.Http, session.Resource.c_str());
    if (answer != nullptr && Succeeded(cups::ippGetStatusCode(answer)))
        Reply(session, AgentReply::Done);
    else
        Reply(session, AgentReply::Fault, 0,
              "the job was not completed: " + (answer != nullptr
                                                   ? Refusal(session, answer)
                                                   : HttpFault(session.Http, cups::httpGetStatus(session.Http))));
    cups::ippDelete(answer);
}

void Cancel(Session& session, int32_t jobId)
{
    ipp_t* request = NewRequest(session, IPP_OP_CANCEL_JOB);
    cups::ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    std::string cause;
    ipp_t* answer = Exchange(session, request, cause);
    cups::ippDelete(request);
    if (answer != nullptr && Succeeded(cups::ippGetStatusCode(answer)))
        Reply(session, AgentReply::Done);
    else
        Reply(session, AgentReply::Fault, 0, answer != nullptr ? Refusal(session, answer) : cause);
    cups::ippDelete(answer);
}

void Serve(Session& session, const AgentMessage& request)
{
    auto command = static_cast<AgentCommand>(request.Kind);
    if (command != AgentCommand::Find && session.Http == nullptr) {
        Reply(session, AgentReply::Fault, 0, "the print server is not connected");
        return;
    }
    switch (command) {
    case AgentCommand::Find: Find(session, request.Text); break;
    case AgentCommand::CreateJob: CreateJob(session, request.Text); break;
    case AgentCommand::StartDocument: StartDocument(session, request.Number); break;
    case AgentCommand::Write: Write(session, request.Text); break;
    case AgentCommand::Finish: Finish(session); break;
    case AgentCommand::Cancel: Cancel(session, request.Number); break;
    }
}

}  // namespace

int ServeRequests(int commands, int replies)
{
    LimitHeap();
    Session session;
    session.Replies = replies;
    bool loaded = cups::LoadCups();
    std::atomic<bool> ending{false};
    std::thread watch(WatchReceiving, std::ref(session), std::cref(ending));
    std::string pending;
    AgentMessage request;
    while (ReadMessage(commands, pending, request)) {
        if (!loaded)
            Reply(session, AgentReply::Fault, 0, "libcups could not be loaded: " + cups::LoadError());
        else
            Serve(session, request);
    }
    ending = true;
    watch.join();
    Disconnect(session);
    return 0;
}

}  // namespace platform
