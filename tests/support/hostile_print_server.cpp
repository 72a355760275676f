/*
 * Runs a loopback server in one thread that reads print requests and answers them in the wrong way
 * its mode prescribes. Run polls the sockets and appends what arrives to each connection's In;
 * Serve parses that, counts the operation and either queues a whole answer in Out or goes over to
 * an endless, trickled or silent one. Flush passes Out on as fast as the client takes it. The
 * test's thread shares only the operation counts, under Lock, and the atomic members with the
 * running server; the rest is set before the thread starts.
 */
#include "tests/support/hostile_print_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace e2e {

const std::string InjectedStatusMessage = "\x1b]0;PWNED\a\x1b[2J\x1b]52;c;cHduZWQ=\a";

namespace {

using Clock = std::chrono::steady_clock;
// At one byte per step, the 142 bytes of a trickled cancel answer take at least 2.8 seconds.
constexpr auto SendEvery = std::chrono::milliseconds(20);

// One client connection and the request arriving on it.
struct Connection {
    int Fd = -1;
    std::string In;
    bool Answering = false;  // the answer to the request has begun
    Clock::time_point NextSend{};
    std::size_t Sent = 0;  // of the trickled or endless answer
    std::string Answer;    // what the connection is being sent, for trickled answers
    std::string Out;       // bytes the client has not taken yet
};

// High byte first, as IPP wants its numbers: 0x0507 goes out as 05 07.
void PutShort(std::string& bytes, int value)
{
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(value & 0xFF));
}

// Writes the tag, the name's length, the name, the value's length and the value. A job-id with its
// 4-byte value takes 1 + 2 + 6 + 2 + 4 = 15 bytes.
void PutAttribute(std::string& bytes, int tag, std::string_view name, std::string_view value)
{
    bytes.push_back(static_cast<char>(tag));
    PutShort(bytes, static_cast<int>(name.size()));
    bytes += name;
    PutShort(bytes, static_cast<int>(value.size()));
    bytes += value;
}

// Leaves the attributes open: IppAnswer adds its own and the closing byte, while EndlessBody goes
// on adding and never closes.
std::string IppHeader(int status, uint32_t requestId)
{
    // The length is given because the second byte is zero, which would otherwise end the literal
    // after one byte.
    std::string bytes("\x02\x00", 2);
    PutShort(bytes, status);
    // The client's own request id goes back to it, high byte first, so that it can match the
    // answer to its request.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((requestId >> shift) & 0xFF));
    bytes.push_back('\x01');
    PutAttribute(bytes, 0x47, "attributes-charset", "utf-8");
    PutAttribute(bytes, 0x48, "attributes-natural-language", "en");
    return bytes;
}

std::string IppAnswer(int status, uint32_t requestId, std::string_view message = "", int jobId = 0)
{
    std::string bytes = IppHeader(status, requestId);
    if (!message.empty()) PutAttribute(bytes, 0x41, "status-message", message);
    if (jobId != 0) {
        bytes.push_back('\x02');
        // The job number fills only the last of the four bytes, so it has to stay small; the modes
        // here use 7.
        PutAttribute(bytes, 0x21, "job-id", std::string{0, 0, 0, static_cast<char>(jobId)});
        PutAttribute(bytes, 0x23, "job-state", std::string{0, 0, 0, 3});
    }
    bytes.push_back('\x03');
    // Content-Length counts the IPP bytes alone, so they must be complete before this line is
    // built.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(bytes.size()) +
           "\r\n\r\n" + bytes;
}

// The name is passed with its colon, and its case does not matter. The search starts at the first
// line end, which skips the request line, and every header line in head must still have its own
// line end.
std::string Header(const std::string& head, std::string_view name)
{
    for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        if (strncasecmp(head.c_str() + at + 2, name.data(), name.size()) != 0) continue;
        std::size_t value = head.find_first_not_of(' ', at + 2 + name.size());
        return head.substr(value, head.find("\r\n", value) - value);
    }
    return "";
}

// The request's body as it has arrived so far, without the chunk framing, and
// whether it is complete.
bool Body(const std::string& in, std::size_t bodyStart, bool chunked, std::size_t length, std::string& body)
{
    if (!chunked) {
        // substr stops at what has arrived, so a partial body is handed back along with false.
        body = in.substr(bodyStart, length);
        return in.size() >= bodyStart + length;
    }
    body.clear();
    // Walks the chunks, whose sizes are hexadecimal: "5\r\nhello\r\n0\r\n\r\n" adds five bytes and
    // then ends at the zero size.
    for (std::size_t at = bodyStart;;) {
        std::size_t lineEnd = in.find("\r\n", at);
        if (lineEnd == std::string::npos) return false;
        std::size_t size = std::stoul(in.substr(at, lineEnd - at), nullptr, 16);
        // The 4 covers the line end after the zero and the empty line that closes the body.
        if (size == 0) return in.size() >= lineEnd + 4;
        // Added before the chunk is known to be whole, so that Parse can read the IPP header while
        // the rest is still on its way.
        body += in.substr(lineEnd + 2, size);
        if (in.size() < lineEnd + 2 + size + 2) return false;
        at = lineEnd + 2 + size + 2;
    }
}

struct Request {
    bool Known = false;     // the IPP header has arrived
    bool Complete = false;  // and the whole body
    int Operation = 0;
    uint32_t Id = 0;
};

// Starts again from the first byte on each call and keeps nothing between calls, so Serve can
// simply try again whenever more has arrived.
Request Parse(const std::string& in)
{
    Request request;
    std::size_t headEnd = in.find("\r\n\r\n");
    if (headEnd == std::string::npos) return request;
    // Keeps the last header's line end, which Header needs to find where that value stops.
    std::string head = in.substr(0, headEnd + 2);
    bool chunked = strcasecmp(Header(head, "Transfer-Encoding:").c_str(), "chunked") == 0;
    std::string length = Header(head, "Content-Length:");
    std::string body;
    request.Complete = Body(in, headEnd + 4, chunked, length.empty() ? 0 : std::stoul(length), body);
    // The fixed part of an IPP request is 8 bytes: version 2, operation 2, request id 4.
    if (body.size() < 8) return request;
    request.Known = true;
    // Without the unsigned casts a byte of 80h or more would be sign-extended and spoil the
    // number.
    request.Operation = (static_cast<unsigned char>(body[2]) << 8) | static_cast<unsigned char>(body[3]);
    for (int i = 4; i < 8; ++i)
        request.Id = (request.Id << 8) | static_cast<unsigned char>(body[static_cast<std::size_t>(i)]);
    return request;
}

void Write(Connection& connection, std::string_view bytes) { connection.Out += bytes; }

void Flush(Connection& connection)
{
    if (connection.Out.empty()) return;
    // Neither blocks the thread, which serves all connections, nor raises SIGPIPE in the test when
    // the client has gone. What was not taken stays in Out for the next pass.
    ssize_t sent = send(connection.Fd, connection.Out.data(), connection.Out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) connection.Out.erase(0, static_cast<std::size_t>(sent));
}

std::string Location(const HostileServer& server)
{
    return server.Mode == Hostility::Redirect ? "http://127.0.0.1:" + std::to_string(server.Port) + "/ipp/print"
                                              : "http://192.0.2.1/ipp/print";
}

// The answer to a whole request, where the mode gives one at once.
std::string AnswerTo(const HostileServer& server, const Request& request)
{
    switch (server.Mode) {
    case Hostility::Redirect:
    case Hostility::RedirectAway:
        return "HTTP/1.1 302 Found\r\nLocation: " + Location(server) + "\r\nContent-Length: 0\r\n\r\n";
    case Hostility::Accepted: return "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n";
    case Hostility::InjectedMessage: return IppAnswer(0x0400, request.Id, InjectedStatusMessage);
    case Hostility::Busy: return IppAnswer(0x0507, request.Id);
    case Hostility::LateAnswer:
    case Hostility::TrickledCancel:
        // The job is created as number 7. Its document then matches neither line and gets the
        // empty string, which Serve takes as never answering.
        if (request.Operation == IppCreateJob) return IppAnswer(0, request.Id, "", 7);
        if (request.Operation == IppCancelJob && server.Mode == Hostility::LateAnswer) return IppAnswer(0, request.Id);
        return "";
    default: return "";
    }
}

// What a mode without end sends next.
std::string Endless(const HostileServer& server, Connection& connection)
{
    switch (server.Mode) {
    // Sent counts the pieces, so the status line goes out once and filler headers follow.
    case Hostility::EndlessHeader: return connection.Sent == 0 ? "HTTP/1.1 200 OK\r\n" : "X-Filler: filler\r\n";
    case Hostility::EndlessContinue: return "HTTP/1.1 100 Continue\r\n\r\n";
    case Hostility::EndlessBody: {
        // The promised two billion bytes keep the client reading. Each later piece is 16
        // attributes of 4011 bytes, 64176 in all.
        if (connection.Sent == 0)
            return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 2000000000\r\n\r\n" +
                   IppHeader(0, 1);
        std::string attributes;
        for (int i = 0; i < 16; ++i) PutAttribute(attributes, 0x41, "filler", std::string(4000, 'x'));
        return attributes;
    }
    default: return "";
    }
}

bool SendsWithoutEnd(Hostility mode)
{
    return mode == Hostility::EndlessHeader || mode == Hostility::EndlessContinue || mode == Hostility::EndlessBody;
}

void Count(HostileServer& server, int operation)
{
    // The serving thread counts while the test's thread may be asking in Requests.
    std::lock_guard<std::mutex> hold(server.Lock);
    ++server.Operations[operation];
}

// Called for each connection on every pass of Run. Once Answering is set, the connection parses no
// more requests and only gets the next piece when one is due.
void Serve(HostileServer& server, Connection& connection)
{
    Flush(connection);
    if (connection.Answering) {
        // Waiting until the client has taken the last piece keeps Out from growing without bound
        // in the endless modes.
        if (!connection.Out.empty() || Clock::now() < connection.NextSend) return;
        connection.NextSend = Clock::now() + SendEvery;
        if (SendsWithoutEnd(server.Mode)) {
            Write(connection, Endless(server, connection));
            ++connection.Sent;
        } else if (connection.Sent < connection.Answer.size()) {
            Write(connection, connection.Answer.substr(connection.Sent++, 1));
        }
        return;
    }
    Request request = Parse(connection.In);
    if (!request.Known) return;
    // These modes start as soon as the operation is known, without waiting for the rest of the
    // body.
    if (SendsWithoutEnd(server.Mode)) {
        Count(server, request.Operation);
        connection.Answering = true;
        return;
    }
    if (!request.Complete) return;
    Count(server, request.Operation);
    if (server.Mode == Hostility::TrickledCancel && request.Operation == IppCancelJob) {
        connection.Answering = true;
        connection.Answer = IppAnswer(0, request.Id);
        return;
    }
    std::string answer = AnswerTo(server, request);
    if (answer.empty()) {
        connection.Answering = true;  // answered never
        return;
    }
    Write(connection, answer);
    Flush(connection);
    // Makes room for the next request on the same connection; left in place, this one would be
    // counted and answered again on the next pass.
    connection.In.clear();
}

void Run(HostileServer& server)
{
    std::vector<Connection> connections;
    while (!server.Stopping) {
        // poll ignores a descriptor of -1, so a full backlog is never taken from. The entry stays
        // in the list so that connection i is always at i + 1.
        std::vector<pollfd> watched{{server.Mode == Hostility::FullBacklog ? -1 : server.Listener, POLLIN, 0}};
        for (const Connection& connection : connections) watched.push_back({connection.Fd, POLLIN, 0});
        // The 10 ms limit lets the thread notice Stopping and send timed pieces even when nothing
        // arrives.
        poll(watched.data(), watched.size(), 10);
        if ((watched[0].revents & POLLIN) != 0) {
            int fd = accept4(server.Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                connections.emplace_back();
                connections.back().Fd = fd;
                ++server.Connections;
            }
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            // A connection accepted in this pass has no entry in watched yet; its bytes are read
            // on the next one.
            if ((watched.size() > i + 1) && (watched[i + 1].revents & POLLIN) != 0) {
                char chunk[65536];
                ssize_t got = recv(connection.Fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (got > 0) connection.In.append(chunk, static_cast<std::size_t>(got));
            }
            // Silent still takes the bytes above, but parses, counts and answers nothing.
            if (server.Mode != Hostility::Silent) Serve(server, connection);
        }
    }
    for (const Connection& connection : connections) close(connection.Fd);
}

// The socket does not block, so connect returns at once even when the queue is already full. Its
// result does not matter: the open descriptor is what holds the place.
int Filler(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

}  // namespace

HostileServer::~HostileServer()
{
    // The thread must have ended before the listener is closed, since Run polls and accepts on it.
    // joinable is false when the start failed before the thread.
    Stopping = true;
    if (Serving.joinable()) Serving.join();
    for (int fd : Fillers) close(fd);
    if (Listener >= 0) close(Listener);
}

bool StartHostileServer(HostileServer& server, Hostility mode)
{
    server.Mode = mode;
    server.Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free one, which getsockname reads back for the test.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(server.Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(server.Listener, mode == Hostility::FullBacklog ? 0 : 16) != 0 ||
        getsockname(server.Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    server.Port = ntohs(address.sin_port);
    // A queue of length 0 holds one connection that is never taken; a few more make
    // sure every later connect waits.
    if (mode == Hostility::FullBacklog) {
        for (int i = 0; i < 4; ++i) server.Fillers.push_back(Filler(server.Port));
    }
    // Started last, because Run reads Mode and Listener without the lock.
    server.Serving = std::thread(Run, std::ref(server));
    return true;
}

int Requests(HostileServer& server, int operation)
{
    std::lock_guard<std::mutex> hold(server.Lock);
    // find adds no entry for an operation that was never seen, as [] would.
    auto found = server.Operations.find(operation);
    return found == server.Operations.end() ? 0 : found->second;
}

}  // namespace e2e
