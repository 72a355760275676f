// Printing from the real program through the system's spooler: F5 in the viewer of
// the sample disk's instructions to an IPP printer and to the queues of a private
// CUPS server, each checked against what a plain file receives for the same printout.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/viewer_printing.h"
#include "tests/support/environment.h"
#include "tests/support/named_case.h"
#include "tests/support/print_servers.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::PrintTo;

namespace fs = std::filesystem;

// A queue hands its job on to the printer only once cupsd has run its backend.
constexpr std::chrono::seconds CupsDeadline {60};
// The printer names each document's file after its job: the number, then the job's
// name in lower case with '_' for anything but letters and digits.
constexpr std::string_view JobFileSuffix = "-instructions_for_playing_vornhold_reach.dat";

std::string BytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

// A copy of the game disk to run in, the printer on loopback, and the printout that a
// plain file receives from the same F5.
class CupsPrintInATerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::ServerBinariesPresent(Servers.Missing)) GTEST_SKIP() << Servers.Missing;
        ASSERT_FALSE(Disk.empty());
        fs::copy(fs::path(VRSHELL_SOURCE_DIR) / "disk", Disk, fs::copy_options::recursive);
        ASSERT_TRUE(e2e::StartIppPrinter(Servers));
        ASSERT_NO_FATAL_FAILURE(PrintToAFile());
    }
    void TearDown() override { Session.reset(); }

    // The shell on the disk with these settings, showing the instructions. CUPS reads
    // its client settings from the test's own folder, not the user's.
    bool OpenInstructions(std::vector<std::string> environment)
    {
        Session = std::make_unique<e2e::PtySession>();
        environment.push_back("HOME=" + Servers.Folder);
        return e2e::OpenInstructions(*Session, Disk.string(), environment);
    }
    std::string Screen() { return Session ? e2e::ScreenText(*Session) : ""; }

    // True once the printer holds exactly these documents and the viewer is back
    // without a box, so a printout that ended with a fault does not pass.
    bool PrintedAndBack(const std::vector<std::string>& documents,
                        std::chrono::milliseconds deadline = e2e::DefaultDeadline)
    {
        return e2e::BackInTheViewer(*Session, [&] { return e2e::Documents(Servers) == documents; }, deadline);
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
    testing_support::ScratchDirectory Scratch{"vrshell-cups-print"};
    fs::path Disk = Scratch.Path;
    std::string Expected;
    // A new session for each run of the shell; the last one is stopped with the test.
    std::unique_ptr<e2e::PtySession> Session;
    // Neither the user's printer settings nor those the tests were started with may
    // choose the destination.
    testing_support::EnvironmentSetting Lpdest{"LPDEST", nullptr}, Printer{"PRINTER", nullptr};
    testing_support::EnvironmentSetting Lpt1{"VRSHELL_LPT1", nullptr}, CupsServer{"CUPS_SERVER", nullptr};
};

TEST_F(CupsPrintInATerminal, EachF5IsAJobOfItsOwnWithTheFilesBytes)
{
    ASSERT_TRUE(OpenInstructions({"VRSHELL_LPT1=" + Servers.PrinterUri})) << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(PrintedAndBack({Expected})) << Printed(Servers, Expected) << "\n" << Screen();
    ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << Screen();
    ASSERT_TRUE(PrintedAndBack({Expected, Expected})) << Printed(Servers, Expected) << "\n" << Screen();
    EXPECT_EQ(DocumentFileNames(Servers),
              (std::set<std::string> {"1" + std::string(JobFileSuffix), "2" + std::string(JobFileSuffix)}))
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
                         ::testing::Values(QueueCase {"DefaultDestination", "cups:"},
                                           QueueCase {"NamedQueue", "cups:vrshell"},
                                           QueueCase {"UnsetLpt1", nullptr}),
                         testing_support::CaseName());

}  // namespace
