#pragma once
// Real print servers on loopback for the printing tests: an IPP Everywhere printer
// (ippeveprinter, which keeps every job's document in its spool folder), a private
// CUPS server whose queues send to it, and the D-Bus and Avahi daemons the printer
// needs to start.
//
// Typical use:
//
//     e2e::PrintServers servers;
//     if (!e2e::ServerBinariesPresent(servers.Missing)) GTEST_SKIP() << servers.Missing;
//     ASSERT_TRUE(e2e::StartIppPrinter(servers));
//     ... print to servers.PrinterUri ...
//     EXPECT_TRUE(e2e::WaitForDocuments(servers, {expected}));
//
// Every process a test starts is stopped by its process id when the record is
// destroyed; daemons that were already running are used and left alone.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

struct PrintServers {
    PrintServers() = default;
    PrintServers(const PrintServers&) = delete;
    PrintServers& operator=(const PrintServers&) = delete;
    ~PrintServers();

    std::string Missing;  // the daemons not installed, for the skip reason
    std::string Folder;   // a fresh folder under which everything is kept
    int DnsSdLock = -1;   // held while this test relies on the daemons
    pid_t DbusPid = -1;   // only the daemons this test started
    pid_t AvahiPid = -1;
    int PrinterPort = 0;
    std::string PrinterUri;   // ipp://127.0.0.1:PORT/ipp/print
    std::string SpoolFolder;  // where the running printer keeps the documents
    int PrinterRuns = 0;
    pid_t PrinterPid = -1;
    int CupsPort = 0;
    std::string CupsServer;  // 127.0.0.1:PORT, for CUPS_SERVER
    pid_t CupsPid = -1;
};

// A loopback port that nothing listens on.
int FreeLoopbackPort();

// False, with the missing programs named, when a daemon is not installed.
bool ServerBinariesPresent(std::string& missing);

// Starts the printer on a free loopback port, first the D-Bus and Avahi daemons
// unless they already run; true once it answers.
bool StartIppPrinter(PrintServers& servers);
// Stops the printer (a printer that is off); StartIppPrinter starts it again on the
// same port, with a spool folder of its own.
void StopIppPrinter(PrintServers& servers);

// Starts a private cupsd on a free loopback port with two queues that send to the
// printer: "vrshell", the default destination, and "closed", which refuses jobs.
bool StartCupsServer(PrintServers& servers);

// A print server that hangs: it takes connections and the bytes sent to it, on
// loopback, and never answers.
struct SilentServer {
    SilentServer() = default;
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    ~SilentServer();

    int Listener = -1;
    int Port = 0;
    std::vector<int> Connections;
    std::size_t BytesReceived = 0;
};

bool StartSilentServer(SilentServer& server);
// Takes the connections and bytes that have arrived, without waiting.
void TakeArrivals(SilentServer& server);

// True once the job of the printer (an IPP printer's URI, or a CUPS queue's) has been
// cancelled, as ipptool reads its job-state.
bool WaitForCancelledJob(const PrintServers& servers, const std::string& printerUri, int jobId,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The documents of the running printer's jobs in the order the jobs were made.
std::vector<std::string> Documents(const PrintServers& servers);
// True once the printer's documents are exactly these. A document is written while
// its job arrives, so only its expected bytes tell that it is complete.
bool WaitForDocuments(const PrintServers& servers, const std::vector<std::string>& expected,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20));

}  // namespace e2e
