// Printing through the system's spooler, against a real IPP printer and a private
// CUPS server on loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/printer_faults.h"
#include "platform/printer_port.h"
#include "platform/spooler.h"
#include "tests/support/environment.h"
#include "tests/support/named_case.h"
#include "tests/support/print_servers.h"
#include "tests/support/standard_error.h"

namespace {

using testing_support::PrintTo;

// Every byte value, form feeds and line ends among them, must reach the document as
// it was written.
std::string AllByteValues()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

// What the printer holds, for failure messages.
std::string Printed(const e2e::PrintServers& servers)
{
    std::string text;
    for (const std::string& document : e2e::Documents(servers)) text += "[" + document + "]\n";
    return text;
}

uint16_t Write(const std::string& bytes) { return platform::SpoolerWrite(bytes.data(), bytes.size()); }

constexpr std::chrono::seconds CupsDeadline{60};

class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::ServerBinariesPresent(servers.Missing)) GTEST_SKIP() << servers.Missing;
        ASSERT_TRUE(e2e::StartIppPrinter(servers));
        home.Set(servers.Folder.c_str());
    }

    // The private CUPS server is the one libcups asks.
    void StartCups()
    {
        ASSERT_TRUE(e2e::StartCupsServer(servers));
        cupsServer.Set(servers.CupsServer.c_str());
    }

    e2e::PrintServers servers;
    // The user's own printer settings must not choose the destination.
    testing_support::EnvironmentSetting lpdest{"LPDEST", nullptr}, printer{"PRINTER", nullptr};
    testing_support::EnvironmentSetting home{"HOME"}, cupsServer{"CUPS_SERVER"}, lpt1{"VRSHELL_LPT1"};
};

TEST_F(SpoolerTest, PrinterUriGetsThePrintoutUnchangedAsOneJob)
{
    platform::SpoolerSelect(servers.PrinterUri);
    platform::SpoolerJobName("Instructions for Playing Vornhold Reach");
    std::vector<std::string> pieces = {"\r\n", "  first line", "\r\n", "\x0c\r\n", AllByteValues(), "\x0c"};
    std::string printout;
    for (const std::string& piece : pieces) {
        EXPECT_EQ(Write(piece), 0);
        printout += piece;
    }
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {printout})) << Printed(servers);
}

TEST_F(SpoolerTest, EachPrintoutIsAJobOfItsOwn)
{
    platform::SpoolerSelect(servers.PrinterUri);
    EXPECT_EQ(Write("first printout\x0c"), 0);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_EQ(Write("second printout\x0c"), 0);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {"first printout\x0c", "second printout\x0c"})) << Printed(servers);
}

TEST_F(SpoolerTest, PrinterOffFaultsAtOnceAndPrintsOnceItIsBack)
{
    platform::SpoolerSelect(servers.PrinterUri);
    e2e::StopIppPrinter(servers);
    EXPECT_NE(Write("\r\n"), 0);
    EXPECT_NE(Write("\r\n"), 0);
    ASSERT_TRUE(e2e::StartIppPrinter(servers));
    EXPECT_EQ(Write("\r\n"), 0);
    EXPECT_EQ(Write("text\x0c"), 0);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {"\r\ntext\x0c"})) << Printed(servers);
}

// The job that broke is lost with the printer; the new one carries the whole printout,
// each piece once, the one that failed included.
TEST_F(SpoolerTest, ConnectionLostMidJobPrintsTheWholePrintoutAfterY)
{
    platform::SpoolerSelect(servers.PrinterUri);
    std::string printout = "  before the fault\r\n";
    ASSERT_EQ(Write(printout), 0);
    e2e::StopIppPrinter(servers);
    std::string piece;
    uint16_t result = 0;
    for (int line = 0; line < 1000 && result == 0; ++line) {
        piece = "  line " + std::to_string(line) + "\r\n";
        result = Write(piece);
        if (result == 0) printout += piece;
    }
    ASSERT_NE(result, 0) << "writes to a stopped printer kept succeeding";
    ASSERT_TRUE(e2e::StartIppPrinter(servers));
    EXPECT_EQ(Write(piece), 0);
    printout += piece;
    EXPECT_EQ(Write("\x0c"), 0);
    printout += "\x0c";
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {printout})) << Printed(servers);
}

// The printout's blank lines come as writes of no text; they must not end the job's
// document early.
TEST_F(SpoolerTest, EmptyWritesKeepTheDocumentGoing)
{
    platform::SpoolerSelect(servers.PrinterUri);
    for (const char* piece : {"", "\r\n", "", "  text", "", "\r\n\x0c"}) EXPECT_EQ(Write(piece), 0);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {"\r\n  text\r\n\x0c"})) << Printed(servers);
}

// Nothing is lost silently: a printout whose job could not be completed ends with a
// fault.
TEST_F(SpoolerTest, PrintoutThatNeverCompletedEndsWithAFault)
{
    platform::SpoolerSelect(servers.PrinterUri);
    ASSERT_EQ(Write("delivered\r\n"), 0);
    e2e::StopIppPrinter(servers);
    EXPECT_NE(platform::SpoolerEndJob(false), 0);
    ASSERT_TRUE(e2e::StartIppPrinter(servers));
    EXPECT_EQ(Write("next printout\x0c"), 0);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {"next printout\x0c"})) << Printed(servers);
}

TEST_F(SpoolerTest, CupsDefaultAndNamedQueueSendToTheirPrinter)
{
    StartCups();
    EXPECT_TRUE(platform::SpoolerSelectDefault());
    EXPECT_EQ(Write("default destination\x0c"), 0);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    platform::SpoolerSelect("cups:vrshell");
    EXPECT_EQ(Write("named queue\x0c"), 0);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    // The queue sends its jobs one after the other, each once the printer has finished
    // the one before.
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {"default destination\x0c", "named queue\x0c"}, CupsDeadline))
        << Printed(servers);
}

// With the setting unset, LPT1 is the CUPS default destination when there is one.
TEST_F(SpoolerTest, UnsetLpt1PrintsToTheCupsDefault)
{
    StartCups();
    lpt1.Set(nullptr);
    platform::PrinterOpen();
    std::string printout = "\r\n  text\r\n\x0c";
    EXPECT_EQ(platform::PrinterWrite(printout.data(), printout.size()), 0);
    EXPECT_EQ(platform::PrinterEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {printout})) << Printed(servers);
}

using testing_support::ReportedFaults;

struct FaultCase {
    const char* Name;
    const char* Setting;   // "" for a CUPS server that is not there
    const char* Reported;  // how the line on standard error begins
};

class SpoolerFaultTest : public SpoolerTest, public ::testing::WithParamInterface<FaultCase> {};

// Each write faults; the cause is told once, after the shell ends.
TEST_P(SpoolerFaultTest, FirstWriteFaultsAndNothingIsLeftOpen)
{
    platform::ForgetPrinterFaults();
    std::string setting = GetParam().Setting;
    if (setting.empty()) {
        cupsServer.Set(("127.0.0.1:" + std::to_string(e2e::FreeLoopbackPort())).c_str());
        EXPECT_FALSE(platform::SpoolerSelectDefault());
        setting = "cups:";
    } else {
        StartCups();
    }
    platform::SpoolerSelect(setting);
    EXPECT_EQ(Write("\r\n"), platform::ErrorWriteFault);
    EXPECT_EQ(Write("\r\n"), platform::ErrorWriteFault);
    EXPECT_EQ(platform::SpoolerEndJob(false), 0);
    EXPECT_TRUE(e2e::WaitForDocuments(servers, {})) << Printed(servers);
    const std::string reported = ReportedFaults();
    EXPECT_TRUE(reported.starts_with(GetParam().Reported)) << reported;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, SpoolerFaultTest,
    ::testing::Values(
        FaultCase{"NoServer", "",
                  "vrshell: printing to the CUPS default destination failed: cannot connect to 127.0.0.1:"},
        FaultCase{"UnknownQueue", "cups:nosuchqueue", "vrshell: printing to cups:nosuchqueue failed: no such queue\n"},
        FaultCase{"RefusingQueue", "cups:closed",
                  "vrshell: printing to cups:closed failed: the queue does not accept jobs\n"}),
    testing_support::CaseName());

}  // namespace
