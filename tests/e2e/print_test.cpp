// Printing from the real program in a pseudo-terminal: F5 in the viewer of the sample
// disk's instructions, to a file, to a FIFO that the test reads, and to printers that
// fail.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tests/e2e/support/pty_session.h"
#include "tests/e2e/support/viewer_printing.h"
#include "tests/support/configured_disk.h"
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"

namespace {

using testing_support::BytesOf;
using testing_support::PrintTo;

namespace fs = std::filesystem;

// The disk's text item, which the shell opens for printing; the tests put the sample
// instructions under its name.
std::string Title() { return std::string(testing_support::DiskItem(testing_support::TextItem()).Title); }

// A line of the printout centred on the 80 columns of the paper.
std::string Centred(const std::string& text) { return std::string((80 - text.size()) / 2, ' ') + text; }

std::function<bool()> EndsWithFormFeed(const fs::path& path)
{
    return [path] {
        std::string bytes = BytesOf(path);
        return !bytes.empty() && bytes.back() == '\f';
    };
}

// A copy of the game disk to run in, with room for the printer beside it.
class PrintInATerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testing_support::TextItem() == 0) GTEST_SKIP() << "the disk has no text to print";
        ASSERT_FALSE(Disk.empty());
        const std::string_view file = testing_support::DiskItem(testing_support::TextItem()).File;
        fs::copy_file(fs::path(VRSHELL_SOURCE_DIR) / "disk" / "INSTRUCT.TXT", Disk / std::string(file));
    }
    void TearDown() override
    {
        Session.reset();
        if (Reader >= 0) close(Reader);
    }

    // The shell on the disk with LPT1 at the given path, showing the instructions.
    void OpenInstructions(const std::string& port)
    {
        Session = std::make_unique<e2e::PtySession>();
        ASSERT_TRUE(e2e::OpenInstructions(*Session, Disk.string(), {"VRSHELL_LPT1=" + port}))
            << e2e::ScreenText(*Session);
    }
    void PressF5AndGo() { ASSERT_TRUE(e2e::PressF5AndGo(*Session)) << e2e::ScreenText(*Session); }
    bool BackInTheViewer(const std::function<bool()>& printed = [] { return true; })
    {
        return e2e::BackInTheViewer(*Session, printed);
    }
    void LeaveViewerAndMenu() { ASSERT_TRUE(e2e::LeaveViewerAndMenu(*Session)) << e2e::ScreenText(*Session); }
    // The printout a file gets from F5, with the shell ended again.
    std::string FilePrintout()
    {
        const fs::path file = Disk / "printout";
        std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
        OpenInstructions(file.string());
        PressF5AndGo();
        EXPECT_TRUE(BackInTheViewer(EndsWithFormFeed(file))) << e2e::ScreenText(*Session);
        LeaveViewerAndMenu();
        return BytesOf(file);
    }
    // A FIFO with the test as its reader; a small pipe fills after a few lines.
    fs::path OpenFifo(bool small)
    {
        const fs::path fifo = Disk / "fifo";
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        Reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(Reader, 0);
        if (small) Capacity = fcntl(Reader, F_SETPIPE_SZ, 4096);
        EXPECT_GT(Capacity, 0);
        return fifo;
    }
    // True once the pipe holds all it can take short of a piece: the shell waits in a write.
    bool PipeFull()
    {
        return e2e::WaitUntil(*Session, [&](e2e::PtySession&) {
            int queued = 0;
            return ioctl(Reader, FIONREAD, &queued) == 0 && queued >= Capacity - 255;
        });
    }
    std::string Drain()
    {
        char chunk[4096];
        ssize_t n;
        while ((n = read(Reader, chunk, sizeof chunk)) > 0) FromFifo.append(chunk, static_cast<size_t>(n));
        return FromFifo;
    }

    testing_support::ScratchDirectory Scratch{"vrshell-print"};
    fs::path Disk = Scratch.Path;
    // A new session for each run of the shell; the last one is stopped with the test.
    std::unique_ptr<e2e::PtySession> Session;
    int Reader = -1;
    int Capacity = 65536;
    std::string FromFifo;
};

// The printout of the sample instructions, checked by its structure: page 1 opens with
// the centred title, every later page with its header, every text line has the margin,
// no page holds more than 55 counted lines, and nothing else reaches the printer.
void ExpectInstructionsPrintout(const std::string& printed)
{
    const std::string opening = "\r\n" + Centred(Title()) + "\r\n\r\n  ";
    ASSERT_EQ(printed.substr(0, opening.size()), opening);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\f');
    EXPECT_NE(printed.find("VORNHOLD REACH\r\n"), std::string::npos);
    EXPECT_EQ(printed.find("^I"), std::string::npos) << "markers do not reach the paper";
    for (unsigned char c : printed) EXPECT_TRUE(c >= 0x20 || c == '\r' || c == '\n' || c == '\f') << int(c);

    std::size_t pageStart = 0;
    int page = 1;
    while (pageStart < printed.size()) {
        std::size_t pageEnd = printed.find('\f', pageStart);
        ASSERT_NE(pageEnd, std::string::npos);
        std::string body = printed.substr(pageStart, pageEnd - pageStart);
        if (page > 1) {
            std::string header = "\r\n" + Centred(Title() + "  -  Page " + std::to_string(page)) + "\r\n\r\n";
            ASSERT_EQ(body.substr(0, header.size()), header) << "page " << page;
            body = body.substr(header.size());
        } else {
            body = body.substr(opening.size() - 2);
        }
        int lines = 0;
        for (std::size_t at = 0; at < body.size(); ++lines) {
            std::size_t end = body.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "page " << page;
            EXPECT_EQ(body.substr(at, 2), "  ") << "page " << page << " line " << lines + 1;
            EXPECT_LE(end - at, 78U) << "page " << page << " line " << lines + 1;
            at = end + 2;
        }
        const bool last = pageEnd + 1 == printed.size();
        if (last) {
            EXPECT_LE(lines, 53) << "page " << page;
        } else {
            EXPECT_EQ(lines, 53) << "page " << page;
        }
        pageStart = pageEnd + 1;
        ++page;
    }
    EXPECT_GE(page - 1, 3) << "the sample instructions fill several pages";
}

TEST_F(PrintInATerminal, F5PrintsTheInstructionsToAFileAndTheViewerGoesOn)
{
    const fs::path printout = Disk / "printout";
    std::ofstream(printout, std::ios::binary) << "earlier";
    OpenInstructions(printout.string());
    PressF5AndGo();
    ASSERT_TRUE(BackInTheViewer(EndsWithFormFeed(printout))) << e2e::ScreenText(*Session);
    std::string printed = BytesOf(printout);
    ASSERT_EQ(printed.substr(0, 7), "earlier") << "a file is appended to";
    ExpectInstructionsPrintout(printed.substr(7));

    PressF5AndGo();
    const std::string once = printed.substr(7);
    ASSERT_TRUE(BackInTheViewer([&] { return BytesOf(printout).size() >= printed.size() + once.size(); }))
        << e2e::ScreenText(*Session);
    EXPECT_EQ(BytesOf(printout), "earlier" + once + once) << "a second printout is the same";
    LeaveViewerAndMenu();
}

TEST_F(PrintInATerminal, AFifoReaderGetsTheSamePrintoutAsAFile)
{
    const std::string expected = FilePrintout();
    ASSERT_FALSE(HasFailure());
    OpenInstructions(OpenFifo(false).string());
    PressF5AndGo();
    ASSERT_TRUE(e2e::WaitUntil(*Session, [&](e2e::PtySession&) { return Drain().size() >= expected.size(); }))
        << FromFifo.size() << " of " << expected.size() << " bytes";
    ASSERT_TRUE(BackInTheViewer()) << e2e::ScreenText(*Session);
    EXPECT_EQ(Drain(), expected);
    LeaveViewerAndMenu();
}

// The box keeps its words; why the printer failed is told once the terminal is back,
// once however often it failed.
TEST_F(PrintInATerminal, AFailingPrinterAsksAndNGoesBackToTheViewerAndTheCauseFollowsOnStderr)
{
    OpenInstructions("/dev/full");
    e2e::WatchFor(*Session, "Try again?");
    for (int printout = 0; printout < 2; ++printout) {
        PressF5AndGo();
        ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion)) << e2e::ScreenText(*Session);
        ASSERT_TRUE(e2e::ScreenContains(*Session, "Try again?")) << e2e::ScreenText(*Session);
        e2e::Send(*Session, "n");
        ASSERT_TRUE(BackInTheViewer()) << e2e::ScreenText(*Session);
    }
    LeaveViewerAndMenu();
    EXPECT_TRUE(e2e::WasShown(*Session, "Try again?")) << "the watch on the screen notices a question gone since";
    const std::string line = "vrshell: printing to /dev/full failed: no space left on device\r\n";
    EXPECT_EQ(e2e::WrittenAfterTheScreen(*Session), line);
    EXPECT_EQ(Session->Output.find(line), Session->Output.size() - line.size()) << "nothing while the screen shows";
}

TEST_F(PrintInATerminal, APrinterConnectedBeforeYGetsThePrintout)
{
    const fs::path port = Disk / "lpt1";
    OpenInstructions(port.string());
    PressF5AndGo();
    ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion)) << e2e::ScreenText(*Session);
    std::ofstream(port, std::ios::binary).flush();
    e2e::Send(*Session, "y");
    ASSERT_TRUE(BackInTheViewer(EndsWithFormFeed(port))) << e2e::ScreenText(*Session);
    ExpectInstructionsPrintout(BytesOf(port));
    LeaveViewerAndMenu();
}

// A file-size limit set on the running shell makes the printout file take the first
// bytes of a line's text and fail the rest (EFBIG, and a SIGXFSZ that must not end the
// shell). After Y the text goes on from the first byte the file did not take.
TEST_F(PrintInATerminal, APieceTheFileTookPartlyGoesOnAfterYWithNoByteTwice)
{
    const fs::path printout = Disk / "printout";
    const std::string expected = FilePrintout();
    ASSERT_FALSE(HasFailure());

    // The limit falls inside a line's text, which goes out as one piece.
    std::size_t cut = 4000;
    auto isText = [](char c) { return c != '\r' && c != '\n' && c != '\f'; };
    while (cut + 1 < expected.size() && !(isText(expected[cut - 1]) && isText(expected[cut]))) ++cut;
    ASSERT_LT(cut + 1, expected.size());
    std::ofstream(printout, std::ios::binary | std::ios::trunc).flush();
    OpenInstructions(printout.string());
    rlimit limit{};
    ASSERT_EQ(prlimit(Session->Child, RLIMIT_FSIZE, nullptr, &limit), 0);
    const rlimit unlimited = limit;
    limit.rlim_cur = cut;
    ASSERT_EQ(prlimit(Session->Child, RLIMIT_FSIZE, &limit, nullptr), 0);
    PressF5AndGo();
    ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion)) << e2e::ScreenText(*Session);
    EXPECT_EQ(BytesOf(printout), expected.substr(0, cut));
    ASSERT_EQ(prlimit(Session->Child, RLIMIT_FSIZE, &unlimited, nullptr), 0);
    e2e::Send(*Session, "y");
    ASSERT_TRUE(BackInTheViewer(EndsWithFormFeed(printout))) << e2e::ScreenText(*Session);
    EXPECT_EQ(BytesOf(printout), expected);
    LeaveViewerAndMenu();
}

struct ReplacedCase {
    const char* Name;
    bool Recreated;  // a new file of the same name, as log rotation leaves it
};

class PrintTargetReplaced : public PrintInATerminal, public ::testing::WithParamInterface<ReplacedCase> {};

// Between two printouts the file is moved away: the second printout goes to the file
// that has the name now, or finds no printer; the moved file keeps the first only.
TEST_P(PrintTargetReplaced, TheNextPrintoutGoesWhereTheSettingPointsNow)
{
    const fs::path printout = Disk / "printout";
    const fs::path moved = Disk / "printout.1";
    std::ofstream(printout, std::ios::binary).flush();
    OpenInstructions(printout.string());
    PressF5AndGo();
    ASSERT_TRUE(BackInTheViewer(EndsWithFormFeed(printout))) << e2e::ScreenText(*Session);
    const std::string once = BytesOf(printout);
    fs::rename(printout, moved);
    if (GetParam().Recreated) std::ofstream(printout, std::ios::binary).flush();
    PressF5AndGo();
    if (!GetParam().Recreated) {
        ASSERT_TRUE(e2e::WaitForText(*Session, e2e::PrinterQuestion)) << e2e::ScreenText(*Session);
        std::ofstream(printout, std::ios::binary).flush();
        e2e::Send(*Session, "y");
    }
    ASSERT_TRUE(BackInTheViewer(EndsWithFormFeed(printout))) << e2e::ScreenText(*Session);
    EXPECT_EQ(BytesOf(printout), once);
    EXPECT_EQ(BytesOf(moved), once);
    LeaveViewerAndMenu();
}

INSTANTIATE_TEST_SUITE_P(Files, PrintTargetReplaced,
                         ::testing::Values(ReplacedCase{"Rotated", true}, ReplacedCase{"Deleted", false}),
                         testing_support::CaseName());

// A reader that takes nothing more keeps the shell waiting inside a write; Ctrl+C from
// outside ends it there with the break code, before any question is drawn.
TEST_F(PrintInATerminal, SigintWhileAWriteWaitsEndsTheShellWith255)
{
    OpenInstructions(OpenFifo(true).string());
    ASSERT_FALSE(HasFailure());
    e2e::WatchFor(*Session, "Try again?");
    PressF5AndGo();
    ASSERT_TRUE(PipeFull()) << "the pipe never filled";
    e2e::SendSignal(*Session, SIGINT);
    ASSERT_TRUE(e2e::WaitForExit(*Session)) << e2e::ScreenText(*Session);
    EXPECT_EQ(e2e::ExitCode(*Session), 255);
    EXPECT_FALSE(e2e::WasShown(*Session, "Try again?")) << "the break came before the question";
    EXPECT_FALSE(e2e::Terminal(*Session).AltScreen);
}

// Esc while a write waits for a reader that takes nothing stops the printout at once,
// and the printer gets nothing more: no closing form feed. Had the wait run out, its
// stall would be told after the shell ends; a stop is no fault.
TEST_F(PrintInATerminal, EscWhileAWriteWaitsStopsAtOnceAndSendsNothingMore)
{
    const std::string expected = FilePrintout();
    OpenInstructions(OpenFifo(true).string());
    ASSERT_FALSE(HasFailure());
    PressF5AndGo();
    ASSERT_TRUE(PipeFull()) << "the pipe never filled";
    e2e::Send(*Session, "\x1b");
    ASSERT_TRUE(BackInTheViewer()) << e2e::ScreenText(*Session);
    LeaveViewerAndMenu();
    const std::string printed = Drain();
    EXPECT_LT(printed.size(), expected.size());
    EXPECT_EQ(printed, expected.substr(0, printed.size())) << "nothing was sent after Esc";
    EXPECT_EQ(e2e::WrittenAfterTheScreen(*Session), "") << "the wait ran out before Esc took effect";
}

}  // namespace
