// LPT1 on Windows, through the DOS services as the printing code reaches it: a file
// or a device named by VRSHELL_LPT1, or a printer of the Windows print spooler.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "platform/printer_port.h"
#include "tests/support/environment.h"
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/standard_error.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BytesOf;
using namespace platform;
using testing_support::PrintTo;

class PrinterPort : public ::testing::Test {
protected:
    void SetUp() override { headless::Boot(); }
    // Windows removes no folder that holds an open file.
    void TearDown() override { CloseAllFiles(); }
    void Open(const std::string& setting)
    {
        Lpt1.Set(setting.c_str());
        ASSERT_EQ(OpenDevice("lpt1", Channel), 0);
    }
    uint16_t Write(const std::string& bytes)
    {
        return WriteFile(Channel, bytes.data(), static_cast<uint16_t>(bytes.size()));
    }

    testing_support::ScratchDirectory Scratch{"vrshell-lpt"};
    fs::path Dir = Scratch.Path, Printout = Dir / "printout.prn";
    testing_support::EnvironmentSetting Lpt1{"VRSHELL_LPT1"};
    FileHandle Channel = 0;
};

TEST_F(PrinterPort, AFileIsAppendedToSoNoEarlierPrintoutIsLost)
{
    std::ofstream(Printout, std::ios::binary) << "earlier\r\n";
    Open(Printout.string());
    EXPECT_EQ(Write("line 1\r\n"), 0);
    EXPECT_EQ(Write("line 2\r\n\f"), 0);
    EXPECT_EQ(PrinterEndJob(false), 0);
    EXPECT_EQ(BytesOf(Printout), "earlier\r\nline 1\r\nline 2\r\n\f");
}

// A missing file is a printer that is not connected: nothing is created, and once
// it is there the next write finds it.
TEST_F(PrinterPort, AMissingTargetFaultsUntilItIsThere)
{
    Open(Printout.string());
    EXPECT_EQ(Write("lost\r\n"), ErrorWriteFault);
    EXPECT_FALSE(fs::exists(Printout));
    std::ofstream(Printout).flush();
    EXPECT_EQ(Write("after Y\r\n"), 0);
    EXPECT_EQ(PrinterEndJob(false), 0);
    EXPECT_EQ(BytesOf(Printout), "after Y\r\n");
}

// Between printouts the file is not held open: it can be moved away or removed, and
// the next printout goes to the file that has the name then.
TEST_F(PrinterPort, EachPrintoutOpensTheTargetAgain)
{
    std::ofstream(Printout).flush();
    Open(Printout.string());
    EXPECT_EQ(Write("first\r\n"), 0);
    EXPECT_EQ(PrinterEndJob(false), 0);
    fs::path rotated = Dir / "printout.old";
    ASSERT_TRUE(MoveFileW(Printout.wstring().c_str(), rotated.wstring().c_str()));
    std::ofstream(Printout).flush();
    EXPECT_EQ(Write("second\r\n"), 0);
    EXPECT_EQ(PrinterEndJob(false), 0);
    EXPECT_EQ(BytesOf(rotated), "first\r\n");
    EXPECT_EQ(BytesOf(Printout), "second\r\n");
    ASSERT_TRUE(DeleteFileW(Printout.wstring().c_str()));
    EXPECT_EQ(Write("third\r\n"), ErrorWriteFault);
}

// A device (here a pipe whose reader is the test) gets the bytes as they are, also
// when it takes them more slowly than they come.
TEST_F(PrinterPort, ADeviceGetsEveryByteInOrder)
{
    std::wstring name = L"\\\\.\\pipe\\vrshell-lpt-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
        ConnectNamedPipe(pipe, nullptr);
        char buffer[100];
        DWORD got = 0;
        while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) received.append(buffer, got);
    });
    std::string printout;
    for (int i = 0; i < 200; ++i) printout += "line " + std::to_string(i) + " of the printout\r\n";
    Open(std::string(name.begin(), name.end()));
    for (size_t at = 0; at < printout.size(); at += 1000) EXPECT_EQ(Write(printout.substr(at, 1000)), 0);
    EXPECT_EQ(PrinterEndJob(false), 0);
    reader.join();
    CloseHandle(pipe);
    EXPECT_EQ(received, printout);
}

// A device that takes nothing (a printer off line, a reader that stopped) is not
// waited for without end: after the stall limit the write faults, and the shell asks.
TEST_F(PrinterPort, ADeviceThatTakesNothingFaultsAfterTheStallLimit)
{
    std::wstring name = L"\\\\.\\pipe\\vrshell-stalled-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    testing_support::EnvironmentSetting limit{"VRSHELL_TEST_STALL_LIMIT_MS", "1500"};
    Open(std::string(name.begin(), name.end()));
    EXPECT_EQ(Write(std::string(8192, 'x')), ErrorWriteFault);
    CloseHandle(pipe);
}

struct ConsoleCase {
    const char* Name;
    const char* Setting;
};

class ConsoleAsPrinter : public PrinterPort, public ::testing::WithParamInterface<ConsoleCase> {};

// The console the shell is shown on is no printer: the printout would be written over
// the screen. It is a printer that is not ready, with the reason on standard error.
TEST_P(ConsoleAsPrinter, IsNotReadyWithItsCause)
{
    Open(GetParam().Setting);
    EXPECT_EQ(Write("text\r\n"), ErrorWriteFault);
    EXPECT_EQ(testing_support::ReportedFaults(), std::string("vrshell: printing to ") + GetParam().Setting +
                                                     " failed: it is the console the shell is shown on\n");
}

INSTANTIATE_TEST_SUITE_P(Names, ConsoleAsPrinter,
                         ::testing::Values(ConsoleCase{"Con", "CON"}, ConsoleCase{"WithAnExtension", "con.txt"},
                                           ConsoleCase{"WithAColon", "Con:"}, ConsoleCase{"Output", "CONOUT$"},
                                           ConsoleCase{"Input", "conin$"}, ConsoleCase{"DevicePath", "\\\\.\\CON"},
                                           ConsoleCase{"InAFolder", "C:\\print\\CON"}),
                         testing_support::CaseName());

TEST_F(PrinterPort, AnUnknownSpoolerPrinterFaultsAndLeavesNoJob)
{
    Open("winspool:No Such Printer");
    EXPECT_EQ(Write("text\r\n"), ErrorWriteFault);
    EXPECT_EQ(Write("text\r\n"), ErrorWriteFault);
    EXPECT_EQ(PrinterEndJob(false), 0) << "nothing reached the spooler";
    EXPECT_EQ(Write("text\r\n"), ErrorWriteFault);
    EXPECT_EQ(PrinterEndJob(true), 0) << "stopped by the user";
}

}  // namespace
