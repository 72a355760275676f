// Printing from the real program through the system's spooler: F5 in the viewer of
// the sample disk's instructions to an IPP printer and to the queues of a private
// CUPS server, each checked against what a plain file receives for the same printout;
// Esc and signals while a server hangs; and libcups, loaded only for such a printout.

#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/support/processes.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/viewer_printing.h"
#include "tests/support/environment.h"
#include "tests/support/file_bytes.h"
#include "tests/support/hostile_print_server.h"
#include "tests/support/named_case.h"
#include "tests/support/print_servers.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;
using testing_support::BytesOf;

// A queue hands its job on to the printer only once cupsd has run its backend.
constexpr std::chrono::seconds CupsDeadline{60};
// The printer names each document's file after its job: the number, then the job's
// name in lower case with '_' for anything but letters and digits.
constexpr std::string_view JobFileSuffix = "-instructions_for_playing_vornhold_reach.dat";

// The stall limit of the tests that wait it out, so that none waits ten real seconds,
// and of those where Esc or a signal must act first, so that the limit cannot pass
// before them however slow the machine.
constexpr const char* ShortLimit = "1500";
constexpr const char* LongLimit = "600000";

std::set<std::string> DocumentFileNames(const e2e::PrintServers& servers)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(servers.SpoolFolder)) {
        if (entry.path().extension() != ".prn") names.insert(entry.path().filename().string());
    }
    return names;
}

// What the printer holds, for failure messages: each document's size and where it
// first parts from the expected bytes.
std::string Printed(const e2e::PrintServers& servers, const std::string& expected)
{
    std::string text = "expected " + std::to_string(expected.size()) + " bytes; documents:";
    for (const std::string& document : e2e::Documents(servers)) {
        auto differs = std::mismatch(document.begin(), document.end(), expected.begin(), expected.end()).first;
        text += " " + std::to_string(document.size()) + " bytes, the same for the first " +
                std::to_string(differs - document.begin()) + ";";
    }
    return text;
}

// A copy of the game disk to run in, and the shell on it.
class SpoolerInATerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Disk.empty());
        fs::copy(fs::path(VRSHELL_SOURCE_DIR) / "disk", Disk, fs::copy_options::recursive);
    }
    void TearDown() override { Session.reset(); }

    // The shell on the disk with these settings, showing the instructions. CUPS reads
    // its client settings from the given home folder, not the user's.
    bool OpenInstructions(std::vector<std::string> environment, const std::string& home)
    {
        Session = std::make_unique<e2e::PtySession>();
        environment.push_back("HOME=" + home);
        return e2e::OpenInstructions(*Session, Disk.string(), environment);
    }
    std::string Screen() { return Session ? e2e::ScreenText(*Session) : ""; }

    testing_support::ScratchDirectory Scratch{"vrshell-cups-print"};
    fs::path Disk = Scratch.Path;
    // A new session for each run of the shell; the last one is stopped with the test.
    std::unique_ptr<e2e::PtySession> Session;
    // Neither the user's printer settings nor those the tests were started with may
    // choose the destination.
    testing_support::EnvironmentSetting Lpdest{"LPDEST", nullptr}, Printer{"PRINTER", nullptr};
    testing_support::EnvironmentSetting Lpt1{"VRSHELL_LPT1", nullptr}, CupsServer{"CUPS_SERVER", nullptr};
};

// The same, with the printer on loopback, and the printout that a plain file receives
// from the same F5.
class CupsPrintInATerminal : public SpoolerInATerminal {
protected:
    void SetUp() override
    {
        if (!e2e::ServerBinariesPresent(Servers.Missing)) GTEST_SKIP() << Servers.Missing;
        ASSERT_NO_FATAL_FAILURE(SpoolerInATerminal::SetUp());
        ASSERT_TRUE(e2e::StartIppPrinter(Servers));
        ASSERT_NO_FATAL_FAILURE(PrintToAFile());
    }

    bool OpenInstructions(std::vector<std::string> environment)
    {
        return SpoolerInATerminal::OpenInstructions(std::move(environment), Servers.Folder);
    }

    // True once the printer holds exactly these documents and the viewer is back
    // without a box, so a printout that ended with a fault does not pass.
    bool PrintedAndBack(const std::vector<std::string>& documents,
                        std::chrono::milliseconds deadline = e2e::DefaultDeadline)
    {
        return e2e::BackInTheViewer(
            *Session, [&] { return e2e::Documents(Servers) == documents; }, deadline);
    }

    void PrintToAFile()
    {
        const fs::path file = Disk / "printout";
        std::ofstream(file, std::ios::binary).flush();
        ASSERT_TRUE(OpenInstructions({"VRSHELL_LPT1=" + file.string()})) << Screen();
        ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
        ASSERT_TRUE(e2e::BackInTheViewer(*Session, [&] {
            std::string bytes = BytesOf(file);
            return !bytes.empty() && bytes.back() == '\f';
        })) << Screen();
        ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
        Expected = BytesOf(file);
        ASSERT_GT(Expected.size(), 10000U) << "the instructions fill several pages";
    }

    e2e::PrintServers Servers;
    std::string Expected;
};

TEST_F(CupsPrintInATerminal, EachF5IsAJobOfItsOwnWithTheFilesBytes)
{
    ASSERT_TRUE(OpenInstructions({"VRSHELL_LPT1=" + Servers.PrinterUri})) << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(PrintedAndBack({Expected})) << Printed(Servers, Expected) << "\n" << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(PrintedAndBack({Expected, Expected})) << Printed(Servers, Expected) << "\n" << Screen();
    EXPECT_EQ(DocumentFileNames(Servers),
              (std::set<std::string>{"1" + std::string(JobFileSuffix), "2" + std::string(JobFileSuffix)}))
        << "the jobs are named after the viewer's title";
    EXPECT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
}

// The first write finds no printer and the user is asked; after Y the piece that
// failed opens the job, so the printer gets the whole printout once.
TEST_F(CupsPrintInATerminal, PrinterOffAsksAndYOnceItIsBackPrintsTheWholePrintout)
{
    ASSERT_TRUE(OpenInstructions({"VRSHELL_LPT1=" + Servers.PrinterUri})) << Screen();
    e2e::StopIppPrinter(Servers);
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion)) << Screen();
    ASSERT_TRUE(e2e::ScreenContains(*Session, "Try again?")) << Screen();
    ASSERT_TRUE(e2e::StartIppPrinter(Servers));
    e2e::Send(*Session, "y");
    ASSERT_TRUE(PrintedAndBack({Expected})) << Printed(Servers, Expected) << "\n" << Screen();
    EXPECT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
}

struct QueueCase {
    const char* Name;
    const char* Setting;  // nullptr: VRSHELL_LPT1 unset
};

class CupsQueueInATerminal : public CupsPrintInATerminal, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(CupsQueueInATerminal, QueueSendsTheFilesBytesToThePrinterAsOneJob)
{
    ASSERT_TRUE(e2e::StartCupsServer(Servers));
    std::vector<std::string> environment = {"CUPS_SERVER=" + Servers.CupsServer};
    if (GetParam().Setting != nullptr) environment.push_back(std::string("VRSHELL_LPT1=") + GetParam().Setting);
    ASSERT_TRUE(OpenInstructions(environment)) << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(PrintedAndBack({Expected}, CupsDeadline)) << Printed(Servers, Expected) << "\n" << Screen();
    EXPECT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
}

INSTANTIATE_TEST_SUITE_P(Destinations, CupsQueueInATerminal,
                         ::testing::Values(QueueCase{"DefaultDestination", "cups:"},
                                           QueueCase{"NamedQueue", "cups:vrshell"}, QueueCase{"UnsetLpt1", nullptr}),
                         testing_support::CaseName());

// Instructions long enough that a job is still arriving when the test presses Esc.
void WriteLongInstructions(const fs::path& disk)
{
    std::ofstream out(disk / "INSTRUCT.TXT", std::ios::binary | std::ios::trunc);
    for (int line = 0; line < 100000; ++line)
        out << "Line " << line << " of instructions long enough to print for a while.\r\n";
}

// The size of the largest file under the folder: how much of a job has arrived.
std::uintmax_t LargestFileUnder(const fs::path& folder)
{
    std::uintmax_t largest = 0;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        if (entry->is_regular_file(error)) largest = std::max(largest, entry->file_size(error));
    }
    return largest;
}

struct CancelCase {
    const char* Name;
    bool Queue;  // a CUPS queue in front of the printer
};

class CupsCancelInATerminal : public CupsPrintInATerminal, public ::testing::WithParamInterface<CancelCase> {};

// Esc in the middle of a job cancels it where it is spooled, so that what was sent
// before the Esc does not print; a queue does not hand the job on to the printer.
TEST_P(CupsCancelInATerminal, EscCancelsTheJobAtTheSpooler)
{
    WriteLongInstructions(Disk);
    std::vector<std::string> environment = {"VRSHELL_LPT1=" + Servers.PrinterUri};
    std::string jobsPrinter = Servers.PrinterUri;
    fs::path arriving = Servers.SpoolFolder;
    if (GetParam().Queue) {
        ASSERT_TRUE(e2e::StartCupsServer(Servers));
        environment = {"VRSHELL_LPT1=cups:vrshell", "CUPS_SERVER=" + Servers.CupsServer};
        jobsPrinter = "ipp://" + Servers.CupsServer + "/printers/vrshell";
        arriving = fs::path(Servers.Folder) / "cups";
    }
    ASSERT_TRUE(OpenInstructions(environment)) << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(e2e::WaitUntil(*Session, [&](e2e::PtySession&) { return LargestFileUnder(arriving) > 65536; }))
        << "the job never arrived";
    e2e::Send(*Session, "\x1b");
    ASSERT_TRUE(e2e::BackInTheViewer(*Session)) << Screen();
    EXPECT_TRUE(e2e::WaitForCancelledJob(Servers, jobsPrinter, 1));
    if (GetParam().Queue) {
        EXPECT_TRUE(e2e::Documents(Servers).empty()) << "the queue handed the job on";
    }
    EXPECT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
    EXPECT_EQ(e2e::WrittenAfterTheScreen(*Session), "") << "a stop is no fault";
}

INSTANTIATE_TEST_SUITE_P(Spoolers, CupsCancelInATerminal,
                         ::testing::Values(CancelCase{"IppPrinter", false}, CancelCase{"CupsQueue", true}),
                         testing_support::CaseName());

// A print server that takes the requests and never answers.
class SilentSpoolerInATerminal : public SpoolerInATerminal {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SpoolerInATerminal::SetUp());
        ASSERT_TRUE(e2e::StartSilentServer(Server));
    }

    // A CUPS queue on the server, or the server as an IPP printer.
    std::string Setting(bool queue) const
    {
        return queue ? "cups:Office_Laser" : "ipp://127.0.0.1:" + std::to_string(Server.Port) + "/ipp/print";
    }
    void OpenAndPrint(bool queue, const char* limit = LongLimit)
    {
        std::vector<std::string> environment = {"VRSHELL_LPT1=" + Setting(queue),
                                                "CUPS_SERVER=127.0.0.1:" + std::to_string(Server.Port),
                                                std::string("VRSHELL_TEST_STALL_LIMIT_MS=") + limit};
        ASSERT_TRUE(OpenInstructions(environment, Disk.string())) << Screen();
        ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    }
    // The shell has sent its request and waits for the answer.
    bool Waiting()
    {
        return e2e::WaitUntil(*Session, [&](e2e::PtySession&) {
            e2e::TakeArrivals(Server);
            return Server.BytesReceived > 0;
        });
    }
    std::size_t Connections()
    {
        e2e::TakeArrivals(Server);
        return Server.Connections.size();
    }

    e2e::SilentServer Server;
};

struct StallCase {
    const char* Name;
    bool Queue;
};

class SpoolerStallInATerminal : public SilentSpoolerInATerminal, public ::testing::WithParamInterface<StallCase> {};

// The stall limit passes once, the question comes, and N is final: no closing form
// feed opens another job that would stall again.
TEST_P(SpoolerStallInATerminal, TheQuestionComesAfterTheLimitAndNSendsNothingMore)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndPrint(GetParam().Queue, ShortLimit));
    ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion, std::chrono::seconds(40))) << Screen();
    const std::size_t connections = Connections();
    e2e::Send(*Session, "n");
    ASSERT_TRUE(e2e::BackInTheViewer(*Session)) << Screen();
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
    EXPECT_EQ(Connections(), connections) << "nothing went to the server after N";
    EXPECT_EQ(e2e::WrittenAfterTheScreen(*Session), "vrshell: printing to " + Setting(GetParam().Queue) +
                                                        " failed: the print server answered nothing for 2 seconds\r\n");
}

// Esc while the shell waits for the server's answer stops the printout at once, and
// the server gets nothing more. Had the wait run out, its stall would be told after
// the shell ends; a stop is no fault.
TEST_P(SpoolerStallInATerminal, EscStopsThePrintoutAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndPrint(GetParam().Queue));
    ASSERT_TRUE(Waiting()) << Screen();
    const std::size_t connections = Connections();
    e2e::Send(*Session, "\x1b");
    ASSERT_TRUE(e2e::BackInTheViewer(*Session)) << Screen();
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
    EXPECT_EQ(Connections(), connections) << "nothing went to the server after Esc";
    EXPECT_EQ(e2e::WrittenAfterTheScreen(*Session), "") << "the wait ran out before Esc took effect";
}

INSTANTIATE_TEST_SUITE_P(Destinations, SpoolerStallInATerminal,
                         ::testing::Values(StallCase{"CupsQueue", true}, StallCase{"IppPrinter", false}),
                         testing_support::CaseName());

struct SignalCase {
    const char* Name;
    int Signal;
    bool Queue;
};

class SpoolerStallSignal : public SilentSpoolerInATerminal, public ::testing::WithParamInterface<SignalCase> {};

// A signal that ends the shell does so while it waits for the server, with the break
// code and the terminal given back; had the wait run out first, its stall would be
// told after the shell ends.
TEST_P(SpoolerStallSignal, EndsTheShellWhileItWaits)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndPrint(GetParam().Queue));
    ASSERT_TRUE(Waiting()) << Screen();
    e2e::SendSignal(*Session, GetParam().Signal);
    ASSERT_TRUE(e2e::WaitForExit(*Session)) << Screen();
    EXPECT_EQ(e2e::ExitCode(*Session), 255);
    EXPECT_FALSE(e2e::Terminal(*Session).AltScreen);
    EXPECT_EQ(e2e::WrittenAfterTheScreen(*Session), "") << "the wait ran out before the signal took effect";
}

INSTANTIATE_TEST_SUITE_P(Signals, SpoolerStallSignal,
                         ::testing::Values(SignalCase{"SigintAtAQueue", SIGINT, true},
                                           SignalCase{"SigtermAtAPrinter", SIGTERM, false},
                                           SignalCase{"SighupAtAQueue", SIGHUP, true}),
                         testing_support::CaseName());

// The file names of the shared objects the process has mapped.
std::set<std::string> MappedLibraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    for (std::string line; std::getline(maps, line);) {
        std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash + 1));
    }
    return names;
}

bool MapsLibcups(pid_t pid)
{
    std::set<std::string> names = MappedLibraries(pid);
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with("libcups"); });
}

// The menu and the viewer need the C and C++ runtimes and libtinfo (and, in this
// build, the sanitizers' runtimes); libcups and what it pulls in are loaded by the
// print agent alone, so the shell never maps them, even once it has printed to a
// spooler.
TEST_F(SpoolerInATerminal, TheShellNeverMapsLibcups)
{
    const std::string server = "127.0.0.1:" + std::to_string(e2e::FreeLoopbackPort());
    ASSERT_TRUE(OpenInstructions({"VRSHELL_LPT1=cups:vrshell", "CUPS_SERVER=" + server}, Disk.string())) << Screen();
    static constexpr std::string_view Runtimes[] = {"ld-linux",    "libc.so",     "libm.so",    "libstdc++.so",
                                                    "libgcc_s.so", "libtinfo.so", "libasan.so", "libubsan.so"};
    for (const std::string& name : MappedLibraries(Session->Child)) {
        EXPECT_TRUE(std::any_of(std::begin(Runtimes), std::end(Runtimes),
                                [&](std::string_view runtime) { return name.starts_with(runtime); }))
            << name << " is mapped in the viewer";
    }
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion)) << Screen();
    EXPECT_FALSE(MapsLibcups(Session->Child));
    e2e::Send(*Session, "n");
    ASSERT_TRUE(e2e::BackInTheViewer(*Session)) << Screen();
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
    EXPECT_EQ(e2e::WrittenAfterTheScreen(*Session),
              "vrshell: printing to cups:vrshell failed: cannot connect to " + server + ": connection refused\r\n");
}

// A libcups that cannot be loaded stands for a machine without it: the shell starts,
// prints to a file as ever, and a spooler is a printer that is not ready.
TEST_F(SpoolerInATerminal, WithoutLibcupsFilesPrintAndASpoolerIsNotReady)
{
    const fs::path hidden = Disk / "no-libcups";
    fs::create_directory(hidden);
    std::ofstream(hidden / "libcups.so.2") << "not a library\n";
    const std::string libraryPath = "LD_LIBRARY_PATH=" + hidden.string();

    const fs::path printout = Disk / "printout";
    std::ofstream(printout, std::ios::binary).flush();
    ASSERT_TRUE(OpenInstructions({"VRSHELL_LPT1=" + printout.string(), libraryPath}, Disk.string())) << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(e2e::BackInTheViewer(*Session, [&] {
        std::string bytes = BytesOf(printout);
        return bytes.size() > 10000 && bytes.back() == '\f';
    })) << Screen();
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();

    ASSERT_TRUE(OpenInstructions({"VRSHELL_LPT1=cups:vrshell", libraryPath}, Disk.string())) << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion)) << Screen();
    EXPECT_TRUE(e2e::ScreenContains(*Session, "Try again?")) << Screen();
    e2e::Send(*Session, "n");
    ASSERT_TRUE(e2e::BackInTheViewer(*Session)) << Screen();
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
    const std::string reported = e2e::WrittenAfterTheScreen(*Session);
    EXPECT_TRUE(reported.starts_with("vrshell: printing to cups:vrshell failed: libcups could not be loaded: ") &&
                reported.find("libcups.so.2") != std::string::npos)
        << reported;
}

}  // namespace

namespace {

// What the test does once the printout has begun: wait for the question (the request
// runs into its limit or is refused), or press Esc once the server has got this far.
enum class Then { Question, EscAtConnect, EscAtRequest, EscAtDocument };

struct HostileCase {
    const char* Name;
    e2e::Hostility Mode;
    bool Tls;
    Then Step;
    const char* Cause;  // the fault line's cause; "" when none may be told
    bool Cancel;        // a Cancel-Job must reach the server
    // The stall limit of a row that waits for the question, when the short one would
    // not show what the row is for.
    const char* Limit = ShortLimit;
};

void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.Name; }

using e2e::Hostility;

class CupsHostileServer : public SpoolerInATerminal, public ::testing::WithParamInterface<HostileCase> {
protected:
    std::string Setting() const
    {
        return std::string(GetParam().Tls ? "ipps" : "ipp") + "://127.0.0.1:" + std::to_string(Server.Port) +
               "/ipp/print";
    }
    // True once the server has got as far as the row's step needs.
    bool Reached(Then step)
    {
        return e2e::WaitUntil(*Session, [&](e2e::PtySession&) {
            switch (step) {
            case Then::EscAtRequest: return e2e::Requests(Server, e2e::IppCreateJob) > 0;
            case Then::EscAtDocument: return e2e::Requests(Server, e2e::IppSendDocument) > 0;
            default: return Server.Connections > 0;
            }
        });
    }

    e2e::HostileServer Server;
};

// However the server misbehaves, the shell ends the wait: Esc brings the viewer back
// long before the limit (which is set far beyond the test's deadline), the limit
// brings the question, the shell's memory stays where it was, a job the user
// stopped is cancelled, and the cause told says what happened, with no control
// character of the server's.
TEST_P(CupsHostileServer, EndsEveryWaitAndTellsWhatHappened)
{
    const HostileCase& row = GetParam();
    ASSERT_TRUE(e2e::StartHostileServer(Server, row.Mode));
    std::vector<std::string> environment = {
        "VRSHELL_LPT1=" + Setting(),
        std::string("VRSHELL_TEST_STALL_LIMIT_MS=") + (row.Step == Then::Question ? row.Limit : LongLimit)};
    ASSERT_TRUE(OpenInstructions(environment, Disk.string())) << Screen();
    const long before = e2e::PeakMemoryKb(Session->Child);
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    if (row.Step == Then::Question) {
        ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion, std::chrono::seconds(60))) << Screen();
        e2e::Send(*Session, "n");
    } else {
        if (row.Step != Then::EscAtConnect) {
            ASSERT_TRUE(Reached(row.Step)) << Screen();
        }
        e2e::Send(*Session, "\x1b");
    }
    ASSERT_TRUE(e2e::BackInTheViewer(
        *Session, [] { return true; }, std::chrono::seconds(60)))
        << Screen();
    EXPECT_LT(e2e::PeakMemoryKb(Session->Child) - before, 16 * 1024) << "the shell's memory grew";
    if (row.Cancel) {
        EXPECT_TRUE(e2e::WaitUntil(*Session, [&](e2e::PtySession&) {
            return e2e::Requests(Server, e2e::IppCancelJob) > 0;
        })) << "the stopped job was not cancelled";
    }
    // A busy printer is asked again after pauses that grow, not as fast as it answers.
    if (row.Mode == Hostility::Busy) {
        EXPECT_LE(e2e::Requests(Server, e2e::IppCreateJob), 4);
    }
    ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << Screen();
    const std::string written = e2e::WrittenAfterTheScreen(*Session);
    EXPECT_EQ(written.find_first_of("\x1b\a"), std::string::npos) << written;
    if (row.Cause == nullptr) {
        EXPECT_TRUE(written.starts_with("vrshell: printing to " + Setting() + " failed: ")) << written;
    } else if (*row.Cause == '\0') {
        EXPECT_EQ(written, "") << "a stop is no fault";
    } else {
        EXPECT_EQ(written, "vrshell: printing to " + Setting() + " failed: " + row.Cause + "\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CupsHostileServer,
    ::testing::Values(
        HostileCase{"RedirectsForEver", Hostility::Redirect, false, Then::Question,
                    "the print server sent the request elsewhere 4 times", false},
        HostileCase{"RedirectsToAnotherHost", Hostility::RedirectAway, false, Then::Question,
                    "the print server sent the request to another place: http://192.0.2.1/ipp/print", false},
        HostileCase{"AcceptedWithoutAnswer", Hostility::Accepted, false, Then::Question,
                    "the print server answered 202 Accepted instead of an IPP answer", false},
        HostileCase{"EndlessHeaderAndEsc", Hostility::EndlessHeader, false, Then::EscAtRequest, "", false},
        HostileCase{"EndlessBodyToTheLimit", Hostility::EndlessBody, false, Then::Question,
                    "the print server's answer did not end in 2 seconds", false},
        HostileCase{"EndlessBodyAndEsc", Hostility::EndlessBody, false, Then::EscAtRequest, "", false},
        HostileCase{"EndlessContinueAndEsc", Hostility::EndlessContinue, false, Then::EscAtRequest, "", false},
        HostileCase{"FullBacklogAndEsc", Hostility::FullBacklog, false, Then::EscAtConnect, "", false},
        HostileCase{"SilentTlsAndEsc", Hostility::Silent, true, Then::EscAtConnect, "", false},
        HostileCase{"SilentTlsToTheLimit", Hostility::Silent, true, Then::Question,
                    "the print server could not be reached in 2 seconds", false},
        // libcups gives up a handshake of its own accord after ten seconds; a limit
        // beyond that is still the shell's, and so is the cause told.
        HostileCase{"SilentTlsBeyondTheLibrarysOwnWait", Hostility::Silent, true, Then::Question,
                    "the print server could not be reached in 11 seconds", false, "11000"},
        HostileCase{"LateAnswerAndEsc", Hostility::LateAnswer, false, Then::EscAtDocument, "", true},
        HostileCase{"TrickledCancelAndEsc", Hostility::TrickledCancel, false, Then::EscAtDocument, "", true},
        HostileCase{"InjectedStatusMessage", Hostility::InjectedMessage, false, Then::Question, nullptr, false},
        HostileCase{"BusyToTheLimit", Hostility::Busy, false, Then::Question, "the printer stayed busy for 2 seconds",
                    false}),
    testing_support::CaseName());

}  // namespace
