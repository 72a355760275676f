/*
 * Starts the real print servers the end-to-end tests print to, an ippeveprinter and a private
 * cupsd, along with the D-Bus and Avahi daemons, and stops what it started. PrintServers carries
 * the process ids, ports, the temporary folder and the lock from one call to the next.
 * StartIppPrinter has to come before StartCupsServer, whose queues are written with the printer's
 * address. Tests then read the documents the printer kept in its spool folder. SilentServer is
 * separate: a listener without a thread, which only moves when TakeArrivals is called.
 */
#include "tests/support/print_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "tests/support/file_bytes.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* DbusSocket = "/run/dbus/system_bus_socket";
constexpr const char* DbusPidFile = "/run/dbus/pid";
constexpr const char* AvahiSocket = "/run/avahi-daemon/socket";
constexpr const char* AvahiPidFile = "/run/avahi-daemon/pid";
// Every test process that relies on the shared daemons holds this lock shared; the
// one that started them stops them only once it can hold it alone.
constexpr const char* DnsSdLockFile = "/tmp/vrshell-print-servers.lock";
constexpr auto StartDeadline = 20s;
// Stop may wait this long twice, after SIGTERM and after SIGKILL, so one process can take 20
// seconds.
constexpr auto StopDeadline = 10s;

// The condition is tried before the clock is looked at, so it runs at least once even with a
// deadline of zero. A condition that blocks is not interrupted.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Looks in the system folders themselves, because a user's PATH often leaves out the sbin ones
// where daemons live.
bool ProgramInstalled(const std::string& name)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The program runs directly (execvp, no shell), its output going to the log file.
pid_t Spawn(const std::vector<std::string>& args, const std::string& logPath)
{
    // Built before the fork, so the child only has to open its files and exec. The pointers refer
    // to the strings in args, which outlive the call.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    // The parent leaves here, also with -1 when the fork failed.
    if (pid != 0) return pid;
    int devNull = open("/dev/null", O_RDONLY);
    // Opened for appending, so a program started again adds to its earlier log.
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // _exit skips the exit handlers and the buffered output that the child copied from the test
    // process.
    if (devNull < 0 || log < 0) _exit(127);
    dup2(devNull, 0);
    dup2(log, 1);
    dup2(log, 2);
    execvp(argv[0], argv.data());
    // Reached only when the program could not be run.
    _exit(127);
}

// True once the process is gone. Normally waitpid collects it; a process that is not our child
// gives ECHILD, and then signal 0 merely asks whether it still exists.
bool Reaped(pid_t pid)
{
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    return got == pid || (got < 0 && errno == ECHILD && kill(pid, 0) != 0);
}

void Stop(pid_t& pid)
{
    // A pid of 0 or -1 must never reach kill, which would signal the whole process group or every
    // process it may.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!WaitFor([&] { return Reaped(pid); }, StopDeadline)) {
        kill(pid, SIGKILL);
        WaitFor([&] { return Reaped(pid); }, StopDeadline);
    }
    // The caller's pid is cleared, so a second Stop does nothing and cannot hit a process that was
    // given the same number later.
    pid = -1;
}

// Runs a program to its end (a launcher that forks its daemon, a query); true when it
// ended with exit code 0.
bool RunLauncher(const std::vector<std::string>& args, const std::string& logPath)
{
    // Waits without a deadline, so it suits only programs that end by themselves.
    pid_t pid = Spawn(args, logPath);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Connecting and closing again shows that something is listening; nothing is sent.
bool Accepts(const sockaddr* address, socklen_t length)
{
    int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool connected = connect(fd, address, length) == 0;
    close(fd);
    return connected;
}

bool SocketAccepts(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path that is too long and still ends it with a zero.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    return Accepts(reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// With port 0 the address serves for bind, which then picks a free port.
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool PortAccepts(int port)
{
    sockaddr_in address = Loopback(port);
    return Accepts(reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// Started daemons count as up once their port answers; one that ended first is reaped.
bool WaitListening(pid_t& pid, int port)
{
    bool ended = false;
    // The port is tried first, and the child is asked about only while the port does not answer.
    // Without that second question a program that fails at once would cost the full 20 seconds.
    WaitFor([&] { return PortAccepts(port) || (ended = Reaped(pid)); }, StartDeadline);
    // The process has been collected, so its number must not be left for Stop to signal.
    if (ended) pid = -1;
    return !ended && PortAccepts(port);
}

// A missing file or one that does not start with a number gives -1, which Stop ignores.
pid_t PidFromFile(const char* path)
{
    std::ifstream in(path);
    pid_t pid = -1;
    in >> pid;
    return in ? pid : -1;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool EnsureFolder(PrintServers& servers)
{
    if (!servers.Folder.empty()) return true;
    // An array and not a pointer to a literal, since mkdtemp writes the chosen name into it. The
    // folder it makes is open to its owner alone.
    char pattern[] = "/tmp/vrshell-print-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    servers.Folder = pattern;
    // The CUPS backends run as the user lp and read the spooled documents from here.
    fs::permissions(servers.Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    return true;
}

// Daemons that fork are handed to the nearest subreaper; being it lets the test reap
// the daemons it started and so see them gone.
bool StartDbus(PrintServers& servers)
{
    // A bus that is already running is used as it is. DbusPid is then not set, and so StopDnsSd
    // leaves that bus alone.
    if (SocketAccepts(DbusSocket)) return true;
    fs::create_directories("/run/dbus");
    // A bus that was killed leaves its pid file, and the next one would not start.
    fs::remove(DbusPidFile);
    fs::remove(DbusSocket);
    // The launcher's output goes to this file, and with --print-pid that output is the daemon's
    // process id, read back below.
    std::string pidLog = servers.Folder + "/dbus.pid";
    if (!RunLauncher({"dbus-daemon", "--system", "--fork", "--print-pid"}, pidLog)) return false;
    servers.DbusPid = PidFromFile(pidLog.c_str());
    // The launcher may end before the daemon's socket answers, so its exit code alone is not
    // enough.
    return WaitFor([] { return SocketAccepts(DbusSocket); }, StartDeadline);
}

bool StartAvahi(PrintServers& servers)
{
    if (SocketAccepts(AvahiSocket)) return true;
    if (!RunLauncher({"avahi-daemon", "--no-drop-root", "--no-chroot", "-D"}, servers.Folder + "/avahi.log"))
        return false;
    // Avahi writes its own pid file, so the number is taken from there and not from the launcher's
    // output.
    servers.AvahiPid = PidFromFile(AvahiPidFile);
    return WaitFor([] { return SocketAccepts(AvahiSocket); }, StartDeadline);
}

bool StartDnsSd(PrintServers& servers)
{
    if (servers.DnsSdLock >= 0) return true;
    // Close-on-exec matters here: a flock belongs to the open file, so a daemon that inherited the
    // descriptor would keep the lock held after the test had closed it.
    servers.DnsSdLock = open(DnsSdLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Held alone while looking and starting, so that two test processes cannot both find the
    // daemons missing and both start them.
    if (servers.DnsSdLock < 0 || flock(servers.DnsSdLock, LOCK_EX) != 0) return false;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The bus comes first, because Avahi registers on it.
    bool running = StartDbus(servers) && StartAvahi(servers);
    // Turns the lock into a shared one: others may now use the daemons, but whoever started them
    // cannot stop them while this process holds it.
    flock(servers.DnsSdLock, LOCK_SH);
    if (!running) std::cerr << "D-Bus or Avahi did not start; see " << servers.Folder << "\n";
    return running;
}

void StopDnsSd(PrintServers& servers)
{
    if (servers.DnsSdLock < 0) return;
    // A process that started neither daemon just closes the file, which gives up its share of the
    // lock. The one that did waits here until the others have let go.
    if (servers.DbusPid > 0 || servers.AvahiPid > 0) {
        flock(servers.DnsSdLock, LOCK_EX);
        // Avahi goes first, while the bus it uses is still there.
        Stop(servers.AvahiPid);
        Stop(servers.DbusPid);
    }
    close(servers.DnsSdLock);
    servers.DnsSdLock = -1;
}

// Builds a whole CUPS tree under root, so that the server keeps its state, spool and logs apart
// from an installed one. It listens on loopback only, asks for no authentication and logs at debug
// level, which is what StartCupsServer prints when the start fails.
void WriteCupsConfiguration(const PrintServers& servers, const fs::path& root)
{
    for (const char* dir : {"etc", "state", "cache", "log", "spool", "tmp"}) fs::create_directories(root / dir);
    fs::permissions(root / "spool", fs::perms::all);
    fs::permissions(root / "tmp", fs::perms::all);
    WriteFile(root / "etc/cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(servers.CupsPort) +
                  "\n"
                  "Browsing No\n"
                  "BrowseLocalProtocols none\n"
                  "DefaultAuthType None\n"
                  "WebInterface No\n"
                  "LogLevel debug\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
    WriteFile(root / "etc/cups-files.conf", "ServerRoot " + (root / "etc").string() +
                                                "\n"
                                                "StateDir " +
                                                (root / "state").string() +
                                                "\n"
                                                "CacheDir " +
                                                (root / "cache").string() +
                                                "\n"
                                                "RequestRoot " +
                                                (root / "spool").string() +
                                                "\n"
                                                "TempDir " +
                                                (root / "tmp").string() +
                                                "\n"
                                                "ErrorLog " +
                                                (root / "log/error_log").string() +
                                                "\n"
                                                "AccessLog " +
                                                (root / "log/access_log").string() +
                                                "\n"
                                                "PageLog " +
                                                (root / "log/page_log").string() + "\n");
    // Both queues send to the same printer and differ in name and in whether they accept jobs:
    // "closed" is there to refuse them. PrinterUri has to be filled in by now.
    auto queue = [&](const char* kind, const char* name, const char* accepting) {
        return std::string("<") + kind + " " + name + ">\nInfo " + name + "\nDeviceURI " + servers.PrinterUri +
               "\nState Idle\nAccepting " + accepting + "\nShared No\n</" + kind + ">\n";
    };
    WriteFile(root / "etc/printers.conf", queue("DefaultPrinter", "vrshell", "Yes") + queue("Printer", "closed", "No"));
}

std::map<int, fs::path> DocumentFiles(const PrintServers& servers)
{
    // Keyed by number so that the documents come in job order; sorted by name, job 10 would come
    // before job 9.
    std::map<int, fs::path> byJob;
    // With an error code a missing folder reads as an empty one and does not throw.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(servers.SpoolFolder, error)) {
        std::string name = entry.path().filename().string();
        // atoi takes the digits at the start of the name; a name without them gives 0 and is
        // passed over.
        int job = std::atoi(name.c_str());
        // Beside each document the printer keeps what its command made of it (.prn).
        if (job > 0 && entry.is_regular_file() && entry.path().extension() != ".prn") byJob[job] = entry.path();
    }
    return byJob;
}

}  // namespace

PrintServers::~PrintServers()
{
    // CUPS stops before the printer it sends to, and both before the shared daemons. The folder
    // goes last, because the programs write their logs and spool files in it.
    Stop(CupsPid);
    Stop(PrinterPid);
    StopDnsSd(*this);
    if (!Folder.empty()) {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(Folder, error);
    }
}

// Binds to port 0, notes the number the system chose and closes the socket again. Nothing reserves
// the port afterwards, so it is meant to be used at once; 0 means that none was found.
int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) close(fd);
    return port;
}

// Names what is absent in one line for the test to show, as in "not installed: ipptool cupsd"; it
// is empty when everything is there.
bool ServerBinariesPresent(std::string& missing)
{
    missing.clear();
    for (const char* name : {"ippeveprinter", "ipptool", "cupsd", "dbus-daemon", "avahi-daemon"}) {
        if (!ProgramInstalled(name)) missing += std::string(missing.empty() ? "not installed:" : "") + " " + name;
    }
    return missing.empty();
}

bool StartIppPrinter(PrintServers& servers)
{
    if (!EnsureFolder(servers) || !StartDnsSd(servers)) return false;
    // Port and address are chosen once and kept, so a printer that is stopped and started again
    // answers where the CUPS queues expect it.
    if (servers.PrinterPort == 0) {
        servers.PrinterPort = FreeLoopbackPort();
        servers.PrinterUri = "ipp://127.0.0.1:" + std::to_string(servers.PrinterPort) + "/ipp/print";
    }
    // A printer counts its jobs from 1 again when it starts, so each run keeps its
    // documents apart.
    servers.SpoolFolder = servers.Folder + "/printer-" + std::to_string(++servers.PrinterRuns);
    fs::create_directories(servers.SpoolFolder);
    // -k makes the printer keep its documents in the -d folder, where DocumentFiles looks for
    // them.
    servers.PrinterPid = Spawn({"ippeveprinter", "-n", "localhost", "-p", std::to_string(servers.PrinterPort), "-d",
                                servers.SpoolFolder, "-k", "-r", "off", "-f", "text/plain,application/octet-stream",
                                // A job is done as soon as it has arrived, so the printer is
                                // ready for the next one at once.
                                "-c", "/bin/true", "vrshell-test"},
                               servers.Folder + "/printer.log");
    bool up = WaitListening(servers.PrinterPid, servers.PrinterPort);
    if (!up) std::cerr << "ippeveprinter did not start:\n" << testing_support::BytesOf(servers.Folder + "/printer.log");
    return up;
}

// The folder, port and spooled documents stay, so the documents can still be read and the printer
// started again.
void StopIppPrinter(PrintServers& servers) { Stop(servers.PrinterPid); }

bool StartCupsServer(PrintServers& servers)
{
    if (!EnsureFolder(servers)) return false;
    fs::path root = fs::path(servers.Folder) / "cups";
    servers.CupsPort = FreeLoopbackPort();
    servers.CupsServer = "127.0.0.1:" + std::to_string(servers.CupsPort);
    WriteCupsConfiguration(servers, root);
    // With -f cupsd stays in the foreground, so the pid from Spawn is the server itself, and
    // WaitListening and Stop can act on it.
    servers.CupsPid =
        Spawn({"cupsd", "-f", "-c", (root / "etc/cupsd.conf").string(), "-s", (root / "etc/cups-files.conf").string()},
              servers.Folder + "/cupsd.log");
    bool up = WaitListening(servers.CupsPid, servers.CupsPort);
    if (!up) {
        std::cerr << "cupsd did not start:\n"
                  << testing_support::BytesOf(servers.Folder + "/cupsd.log")
                  << testing_support::BytesOf(root / "log/error_log");
    }
    return up;
}

SilentServer::~SilentServer()
{
    for (int fd : Connections) close(fd);
    if (Listener >= 0) close(Listener);
}

// The system completes connections into the queue of 16 without any accept, so a client gets
// through and can send while nobody answers. Nothing is counted until TakeArrivals runs.
bool StartSilentServer(SilentServer& server)
{
    server.Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (server.Listener < 0 || bind(server.Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(server.Listener, 16) != 0 ||
        getsockname(server.Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    server.Port = ntohs(address.sin_port);
    return true;
}

void TakeArrivals(SilentServer& server)
{
    // The listener does not block, so accept4 fails as soon as no connection is waiting, and that
    // ends the loop.
    for (int fd; (fd = accept4(server.Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
        server.Connections.push_back(fd);
    char chunk[4096];
    for (int fd : server.Connections) {
        // Reads what is there now and stops when nothing is left or the client has closed. The
        // total grows over calls, and connections taken just above are included.
        for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) server.BytesReceived += static_cast<std::size_t>(n);
    }
}

bool WaitForCancelledJob(const PrintServers& servers, const std::string& printerUri, int jobId,
                         std::chrono::milliseconds deadline)
{
    const std::string test = servers.Folder + "/job-cancelled.test";
    // ipptool fills in $uri and $user itself. It exits with 0 only when the job's state is the
    // expected one, so each failed run is simply another try until the deadline.
    WriteFile(test,
              "{\n"
              "  OPERATION Get-Job-Attributes\n"
              "  GROUP operation-attributes-tag\n"
              "  ATTR charset attributes-charset utf-8\n"
              "  ATTR naturalLanguage attributes-natural-language en\n"
              "  ATTR uri printer-uri $uri\n"
              "  ATTR integer job-id " +
                  std::to_string(jobId) +
                  "\n"
                  "  ATTR name requesting-user-name $user\n"
                  "  STATUS successful-ok\n"
                  "  EXPECT job-state OF-TYPE enum WITH-VALUE 7\n"
                  "}\n");
    return WaitFor(
        [&] {
            return RunLauncher({"ipptool", "-q", printerUri, test}, servers.Folder + "/ipptool.log");
        },
        deadline);
}

// Covers the current printer run only, because SpoolFolder changes with each start.
std::vector<std::string> Documents(const PrintServers& servers)
{
    std::vector<std::string> documents;
    for (const auto& [job, path] : DocumentFiles(servers)) documents.push_back(testing_support::BytesOf(path));
    return documents;
}

bool WaitForDocuments(const PrintServers& servers, const std::vector<std::string>& expected,
                      std::chrono::milliseconds deadline)
{
    // The lists must match exactly, in job order, so a document still arriving keeps the wait
    // going and a surplus one makes it fail. An empty list matches at once if nothing has come
    // yet, which does not show that nothing will.
    return WaitFor([&] { return Documents(servers) == expected; }, deadline);
}

}  // namespace e2e
