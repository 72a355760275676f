#pragma once
// A print server on loopback that misbehaves on purpose, one way per mode, for the
// tests that hold the print client to its deadlines and bounds. It serves in a
// thread of its own and counts the IPP operations it was asked for.
//
// Typical use:
//
//     e2e::HostileServer server;
//     ASSERT_TRUE(e2e::StartHostileServer(server, e2e::Hostility::Busy));
//     ... print to "ipp://127.0.0.1:" + std::to_string(server.Port) + "/ipp/print" ...
//     EXPECT_LE(e2e::Requests(server, e2e::IppCreateJob), 8);

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

enum class Hostility {
    Redirect,         // every request is sent to the same address again, for ever
    RedirectAway,     // every request is sent to another host
    Accepted,         // 202 Accepted, no IPP answer
    EndlessHeader,    // 200 OK, then header lines without end
    EndlessBody,      // 200 OK and an IPP answer whose attributes never end
    EndlessContinue,  // 100 Continue without end
    FullBacklog,      // a listen queue that is full and never served
    Silent,           // takes connections and bytes, says nothing (also under TLS)
    LateAnswer,       // a job, and its document taken whole, answered never; cancels answered
    TrickledCancel,   // as LateAnswer, but a cancel's answer comes a byte at a time
    InjectedMessage,  // refuses the job with a status-message full of terminal controls
    Busy,             // server-error-busy to every job
};

constexpr int IppCreateJob = 0x0005;
constexpr int IppSendDocument = 0x0006;
constexpr int IppCancelJob = 0x0008;

// The status-message of InjectedMessage: a window title, a clear screen and a
// clipboard write, as an attacker would send them.
extern const std::string InjectedStatusMessage;

struct HostileServer {
    HostileServer() = default;
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;
    ~HostileServer();

    Hostility Mode = Hostility::Silent;
    int Port = 0;
    int Listener = -1;
    std::vector<int> Fillers;  // the connections that fill a FullBacklog queue
    std::atomic<bool> Stopping{false};
    std::atomic<int> Connections{0};
    std::mutex Lock;
    std::map<int, int> Operations;  // IPP operation code: requests seen
    std::thread Serving;
};

bool StartHostileServer(HostileServer& server, Hostility mode);
int Requests(HostileServer& server, int operation);

}  // namespace e2e
