#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "input/events.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "platform/printer_faults.h"
#include "platform/printer_wait.h"
#include "platform/runtime.h"
#include "printing/printer.h"
#include "tests/support/environment.h"
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/standard_error.h"

namespace {

using namespace printing;
using namespace platform::headless;
using testing_support::BytesOf;
using testing_support::PrintTo;

constexpr uint16_t KeyLowerY = 0x1579, KeyUpperY = 0x1559, KeyLowerN = 0x316E, KeyX = 0x2D78;
const std::string LauncherTitle = "Instructions for Playing Vornhold Reach";

void Touch(const std::string& path, const std::string& bytes = "") { std::ofstream(path, std::ios::binary) << bytes; }

using testing_support::ReportedFaults;

// The printer question, counted while it is on the screen, then answered.
int Questions = 0;
void QueueQuestionCheck()
{
    QueueAction([] {
        if (RowText(12).find("Paper out or printer not ready.") != std::string::npos &&
            RowText(13).find("Try again?") != std::string::npos)
            ++Questions;
    });
}
void AnswerWithKey(uint16_t key)
{
    QueueQuestionCheck();
    QueueKey(key);
}

// The printer is a file in a directory of its own, or whatever a test puts there.
class PrinterTest : public ::testing::Test {
protected:
    testing_support::ScratchDirectory Scratch{"vrshell-lpt"};
    std::string Directory = Scratch.Path.string();
    std::string Printout = Directory + "/printout";
    std::string Port = Directory + "/lpt1";
    testing_support::EnvironmentSetting Lpt1{"VRSHELL_LPT1"};

    void StartWithPort(const std::string& setting)
    {
        Lpt1.Set(setting.c_str());
        testing_support::StartShell();
        Questions = 0;
    }
    // A fresh job on an empty printout; the shell is started once per test.
    void StartPrinting(const std::string& title = "Title")
    {
        Touch(Printout);
        if (!Started) StartWithPort(Printout);
        Started = true;
        PrintTitle = title;
        PrintLineNo = 0;
        PrintPage = 1;
    }
    void PointPortAt(const std::string& target)
    {
        unlink(Port.c_str());
        ASSERT_EQ(symlink(target.c_str(), Port.c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(QueuedInput(), 0U) << "queued input left unused"; }

private:
    bool Started = false;
};

TEST_F(PrinterTest, StartUpOpensTheChannelInRawModeAndSetsTheCounters)
{
    StartWithPort(Printout);
    uint16_t info = 0;
    ASSERT_EQ(platform::GetDeviceInfo(PrintChannel, info), 0);
    EXPECT_EQ(info & platform::DeviceRawMode, platform::DeviceRawMode);
    EXPECT_EQ(info & 0x0080, 0x0080) << "a character device";
    EXPECT_TRUE(PrintTitle.empty());
    EXPECT_EQ(PrintLineNo, 1);
    EXPECT_EQ(PrintPage, 1);
    EXPECT_EQ(LinesPerPage, 55);
    EXPECT_FALSE(AbortFlag);
}

TEST_F(PrinterTest, ANewPageStartsBeforeThePieceThatFindsTheCountPast55)
{
    struct Case {
        int16_t LineNo;
        bool NewPage;
    };
    const std::string page2 = "\f\r\n" + std::string(32, ' ') + "Title  -  Page 2\r\n\r\n";
    for (Case c : {Case{0, false}, Case{54, false}, Case{55, false}, Case{56, true}, Case{70, true}}) {
        StartPrinting();
        PrintLineNo = c.LineNo;
        PrintLine("x");
        EXPECT_EQ(BytesOf(Printout), (c.NewPage ? page2 : "") + "x\r\n") << "count " << c.LineNo;
        EXPECT_EQ(PrintLineNo, c.NewPage ? 4 : c.LineNo + 1) << "count " << c.LineNo;
        EXPECT_EQ(PrintPage, c.NewPage ? 2 : 1) << "count " << c.LineNo;
    }
}

TEST_F(PrinterTest, PageHeadersAreCutAt80AndCentred)
{
    struct Case {
        std::string Title;
        int16_t PageBefore;
        std::string Header;
    };
    const std::string x70(70, 'X'), x69(69, 'X'), x68(68, 'X'), x60(60, 'X');
    const Case cases[] = {
        {"Title", 1, std::string(32, ' ') + "Title  -  Page 2"},
        {LauncherTitle, 1, std::string(15, ' ') + LauncherTitle + "  -  Page 2"},
        {"", 1, std::string(34, ' ') + "  -  Page 2"},
        {x60, 1, std::string(4, ' ') + x60 + "  -  Page 2"},
        {x68, 9, x68 + "  -  Page 10"},
        {x69, 11, x69 + "  -  Page 1"},
        {x70, 1, x70 + "  -  Page "},
        {std::string(80, 'X'), 1, std::string(80, 'X')},
    };
    for (const Case& c : cases) {
        StartPrinting(c.Title);
        PrintLineNo = 56;
        PrintPage = c.PageBefore;
        PrintText("");
        EXPECT_EQ(BytesOf(Printout), "\f\r\n" + c.Header + "\r\n\r\n") << c.Title;
        EXPECT_EQ(PrintLineNo, 3) << c.Title;
    }
}

TEST_F(PrinterTest, ControlCharactersPrintAsSpacesExceptTheFormFeed)
{
    StartPrinting();
    PrintLineNo = 7;
    PrintText(
        std::string("a\tb\x1b"
                    "c\f"
                    "d\x01\x1f\x20\x7f\xff\x80\0",
                    14));
    EXPECT_EQ(BytesOf(Printout), std::string("a b c\f"
                                             "d   \x7f\xff\x80 "));
    EXPECT_EQ(PrintLineNo, 7) << "a form feed in the text is not counted";
}

TEST_F(PrinterTest, CentredLinesArePrefixedWithHalfTheRemainingWidth)
{
    struct Case {
        std::string Text;
        std::string Printed;
    };
    const Case cases[] = {
        {"", std::string(40, ' ')},
        {"ab", std::string(39, ' ') + "ab"},
        {"abc", std::string(38, ' ') + "abc"},
        {std::string(79, 'c'), std::string(79, 'c')},
        {std::string(80, 'c'), std::string(80, 'c')},
        {std::string(300, 'c'), std::string(255, 'c')},
    };
    for (const Case& c : cases) {
        StartPrinting();
        PrintCentered(c.Text);
        EXPECT_EQ(BytesOf(Printout), c.Printed + "\r\n") << c.Text.size() << " characters";
        EXPECT_EQ(PrintLineNo, 1);
    }
}

TEST_F(PrinterTest, EscWaitingBeforeAPieceStopsTheJobAndNothingMoreIsPrinted)
{
    StartPrinting();
    PrintLineNo = 9;
    TypeAhead(input::KeyEsc);
    PrintLine("first");
    EXPECT_TRUE(AbortFlag);
    EXPECT_EQ(input::LastKey, input::KeyEsc);
    PrintCentered("second");
    PrintText("third");
    EXPECT_EQ(BytesOf(Printout), "") << "no line end either";
    EXPECT_EQ(PrintLineNo, 9);
}

TEST_F(PrinterTest, OtherKeysWaitingAreConsumedWhilePrintingGoesOn)
{
    StartPrinting();
    TypeAhead(KeyX);
    PrintLine("first");
    EXPECT_FALSE(AbortFlag);
    EXPECT_EQ(input::LastKey, KeyX);
    EXPECT_TRUE(platform::KeyBufferEmpty());
    EXPECT_EQ(BytesOf(Printout), "first\r\n");
}

TEST_F(PrinterTest, APrintoutIsAppendedToAFileAfterWhatItHeld)
{
    Touch(Printout, "earlier printout\f");
    StartWithPort(Printout);
    PrintLine("next");
    EXPECT_EQ(BytesOf(Printout), "earlier printout\fnext\r\n");
}

// What the test does while the printer question is on the screen.
enum class Answer { LowerY, UpperY, LowerN, Esc, OtherKey, LeftClick, RightClick, ConnectPrinter };

struct RetryCase {
    const char* Name;
    std::vector<Answer> Answers;
    bool Aborted;
    std::string Printed;
    int Questions;
};

class PrinterRetry : public PrinterTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(PrinterRetry, AsksUntilThePieceGoesOutOrTheUserStops)
{
    const RetryCase& c = GetParam();
    Touch(Printout);
    PointPortAt("/dev/full");
    StartWithPort(Port);
    bool asked = false;
    for (Answer a : c.Answers) {
        if (!asked) QueueQuestionCheck();
        asked = a == Answer::ConnectPrinter;
        switch (a) {
        case Answer::LowerY: QueueKey(KeyLowerY); break;
        case Answer::UpperY: QueueKey(KeyUpperY); break;
        case Answer::LowerN: QueueKey(KeyLowerN); break;
        case Answer::Esc: QueueKey(input::KeyEsc); break;
        case Answer::OtherKey: QueueKey(KeyX); break;
        case Answer::LeftClick: QueueClick(40, 12); break;
        case Answer::RightClick: QueueClick(40, 12, 2); break;
        case Answer::ConnectPrinter: QueueAction([this] { PointPortAt(Printout); }); break;
        }
    }
    PrintLineNo = 5;
    const std::string row12 = RowText(12);
    PrintLine("hello");
    EXPECT_EQ(AbortFlag, c.Aborted);
    EXPECT_EQ(BytesOf(Printout), c.Printed);
    EXPECT_EQ(Questions, c.Questions);
    EXPECT_EQ(PrintLineNo, c.Aborted ? 5 : 6);
    EXPECT_EQ(RowText(12), row12) << "the question leaves the screen as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PrinterRetry,
    ::testing::Values(RetryCase{"N", {Answer::LowerN}, true, "", 1}, RetryCase{"Esc", {Answer::Esc}, true, "", 1},
                      RetryCase{"OtherKey", {Answer::OtherKey}, true, "", 1},
                      RetryCase{"LeftClick", {Answer::LeftClick}, true, "", 1},
                      RetryCase{"RightClick", {Answer::RightClick}, true, "", 1},
                      RetryCase{
                          "YWhileStillFailingAsksAgain", {Answer::LowerY, Answer::UpperY, Answer::LowerN}, true, "", 3},
                      RetryCase{"YAfterConnecting", {Answer::ConnectPrinter, Answer::LowerY}, false, "hello\r\n", 1},
                      RetryCase{"UpperYAfterConnectingLate",
                                {Answer::LowerY, Answer::ConnectPrinter, Answer::UpperY},
                                false,
                                "hello\r\n",
                                2}),
    testing_support::CaseName());

// The first key is read before the piece goes out; the Esc behind it is waiting when
// the printer fails, as when Esc ends a printer's wait, and stops the job with no
// question (a question would wait for input the test did not queue).
TEST_F(PrinterTest, AnEscWaitingWhenThePrinterFailsStopsWithoutTheQuestion)
{
    StartWithPort("/dev/full");
    TypeAhead(KeyX);
    TypeAhead(input::KeyEsc);
    PrintLineNo = 5;
    PrintLine("x");
    EXPECT_TRUE(AbortFlag);
    EXPECT_EQ(input::LastKey, input::KeyEsc);
    EXPECT_EQ(PrintLineNo, 5);
}

TEST_F(PrinterTest, AStopAnsweredAtThePageBreakPrintsNothingMore)
{
    Touch(Printout);
    PointPortAt("/dev/full");
    StartWithPort(Port);
    PrintTitle = "Title";
    PrintLineNo = 56;
    QueueQuestionCheck();
    QueueAction([this] { PointPortAt(Printout); });
    QueueKey(KeyLowerN);
    PrintLine("text");
    EXPECT_TRUE(AbortFlag);
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(BytesOf(Printout), "") << "the text after the page break is not sent";
    EXPECT_EQ(PrintPage, 1);
}

TEST_F(PrinterTest, ARetriedPieceIsSentWholeAgain)
{
    Touch(Printout);
    PointPortAt("/dev/full");
    StartWithPort(Port);
    PrintTitle = "Title";
    PrintPage = 4;
    PrintLineNo = 56;
    QueueQuestionCheck();
    QueueAction([this] { PointPortAt(Printout); });
    QueueKey(KeyLowerY);
    PrintLine("text");
    EXPECT_EQ(BytesOf(Printout), "\f\r\n" + std::string(32, ' ') + "Title  -  Page 5\r\n\r\ntext\r\n");
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(PrintLineNo, 4);
}

// A file-size limit on this process, so that a file printer takes only the first bytes
// of a piece and fails the rest (EFBIG; the printer port keeps the SIGXFSZ that comes
// with it from ending the process), until it is lifted.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() { Lift(); }
    void Lift() { setrlimit(RLIMIT_FSIZE, &previous); }

private:
    rlimit previous{};
};

struct PartialCase {
    const char* Name;
    rlim_t Limit;  // the bytes of the piece the printer takes before it fails
};

class PrinterPartialWrite : public PrinterTest, public ::testing::WithParamInterface<PartialCase> {};

// After Y the printer gets the rest of the piece from the first byte it did not take:
// no byte is printed twice or lost.
TEST_P(PrinterPartialWrite, YContinuesWhereThePrinterStopped)
{
    StartPrinting();
    const std::string text = "0123456789abcdefghij";
    {
        FileSizeLimit limit(GetParam().Limit);
        QueueQuestionCheck();
        QueueAction([&] { limit.Lift(); });
        QueueKey(KeyLowerY);
        PrintLine(text);
    }
    EXPECT_EQ(BytesOf(Printout), text + "\r\n");
    EXPECT_EQ(Questions, 1);
    EXPECT_FALSE(AbortFlag);
}

INSTANTIATE_TEST_SUITE_P(Limits, PrinterPartialWrite,
                         ::testing::Values(PartialCase{"NothingTaken", 0}, PartialCase{"HalfTaken", 10},
                                           PartialCase{"AllButTheLastByte", 19}),
                         testing_support::CaseName());

// Targets that cannot take a printout: each gives the question, never a crash or a hang.
struct FaultCase {
    const char* Name;
    std::function<std::string(const std::string& directory)> Setting;
};

class PrinterFault : public PrinterTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PrinterFault, IsReportedAsAPrinterFault)
{
    std::string setting = GetParam().Setting(Directory);
    StartWithPort(setting);
    AnswerWithKey(KeyLowerN);
    PrintLine("x");
    EXPECT_TRUE(AbortFlag);
    EXPECT_EQ(Questions, 1);
    if (!setting.empty() && setting.rfind("/dev/", 0) != 0) {
        struct stat info {};
        bool exists = stat(setting.c_str(), &info) == 0;
        EXPECT_TRUE(!exists || !S_ISREG(info.st_mode)) << "no file is made in place of the printer";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PrinterFault,
    ::testing::Values(FaultCase{"DeviceFull", [](const std::string&) { return std::string("/dev/full"); }},
                      FaultCase{"MissingDevice", [](const std::string& d) { return d + "/lp9"; }},
                      FaultCase{"MissingFolder", [](const std::string& d) { return d + "/no/such/folder/lpt1"; }},
                      FaultCase{"Directory", [](const std::string& d) { return d; }},
                      FaultCase{"EmptySetting", [](const std::string&) { return std::string(); }},
                      FaultCase{"FifoWithoutReader",
                                [](const std::string& d) {
                                    std::string fifo = d + "/fifo";
                                    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                                    return fifo;
                                }}),
    testing_support::CaseName());

// Paths that can be written but are no printer: each is a printer that is not ready,
// with the reason on standard error.
struct RefusalCase {
    const char* Name;
    std::string Setting;
    std::string Cause;
};

class PrinterRefusal : public PrinterTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PrinterRefusal, IsAPrinterNotReadyWithItsCause)
{
    StartWithPort(GetParam().Setting);
    AnswerWithKey(KeyLowerN);
    PrintLine("x");
    EXPECT_TRUE(AbortFlag);
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(ReportedFaults(), "vrshell: printing to " + GetParam().Setting + " failed: " + GetParam().Cause + "\n");
}

const std::string KernelFile = "it is a file of the kernel, not a printer";

INSTANTIATE_TEST_SUITE_P(Targets, PrinterRefusal,
                         ::testing::Values(RefusalCase{"ProcFile", "/proc/self/oom_score_adj", KernelFile},
                                           RefusalCase{"SysFile", "/sys/kernel/uevent_seqnum", KernelFile},
                                           RefusalCase{"SysFolder", "/sys/class", KernelFile}),
                         testing_support::CaseName());

// A terminal of the test's own (a pseudo-terminal): the shell's when it is on standard
// input, any other terminal (a serial printer) when it is not.
class PrinterOnATerminal : public PrinterTest {
protected:
    int Master = -1, Terminal = -1, SavedInput = -1;
    std::string TerminalPath;

    void SetUp() override
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(Master, 0);
        ASSERT_EQ(grantpt(Master), 0);
        ASSERT_EQ(unlockpt(Master), 0);
        TerminalPath = ptsname(Master);
        Terminal = open(TerminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(Terminal, 0);
        termios raw{};
        ASSERT_EQ(tcgetattr(Terminal, &raw), 0);
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(Terminal, TCSANOW, &raw), 0);
    }
    void TearDown() override
    {
        if (SavedInput >= 0) {
            dup2(SavedInput, STDIN_FILENO);
            close(SavedInput);
        }
        close(Terminal);
        close(Master);
        PrinterTest::TearDown();
    }
    void PutOnStandardInput()
    {
        SavedInput = dup(STDIN_FILENO);
        ASSERT_EQ(dup2(Terminal, STDIN_FILENO), STDIN_FILENO);
    }
    std::string Received()
    {
        std::string bytes;
        char chunk[256];
        pollfd ready{Master, POLLIN, 0};
        while (poll(&ready, 1, 0) > 0) {
            ssize_t n = read(Master, chunk, sizeof chunk);
            if (n <= 0) break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        return bytes;
    }
};

// The printout would be written over the screen.
TEST_F(PrinterOnATerminal, TheShellsOwnTerminalIsRefused)
{
    PutOnStandardInput();
    for (const std::string& setting : {TerminalPath, std::string("/dev/stdin")}) {
        StartWithPort(setting);
        AnswerWithKey(KeyLowerN);
        PrintLine("x");
        EXPECT_EQ(Questions, 1) << setting;
        EXPECT_EQ(ReportedFaults(),
                  "vrshell: printing to " + setting + " failed: it is the terminal the shell is shown on\n");
    }
    EXPECT_EQ(Received(), "");
}

TEST_F(PrinterOnATerminal, AnotherTerminalIsAPrinter)
{
    StartWithPort(TerminalPath);
    PrintLine("x");
    EXPECT_FALSE(AbortFlag);
    EXPECT_EQ(Received(), "x\r\n");
    EXPECT_EQ(ReportedFaults(), "");
}

// What a print server says and what VRSHELL_LPT1 holds are told on standard error after
// the shell ends: a title, a screen clear or a clipboard write (OSC 52) in them shows as
// text.
TEST_F(PrinterTest, AServersWordsReachStandardErrorWithTheirControlsVisible)
{
    platform::ForgetPrinterFaults();
    platform::NotePrinterFault("cups:office", "the printer says \x1b]0;PWNED\x07\x1b[2J\x1b]52;c;cm0gLXJmIH4=\x07!");
    const std::string reported = ReportedFaults();
    EXPECT_EQ(reported.find_first_of("\x1b\x07"), std::string::npos) << reported;
    EXPECT_EQ(reported,
              "vrshell: printing to cups:office failed: the printer says "
              "\\x1b]0;PWNED\\x07\\x1b[2J\\x1b]52;c;cm0gLXJmIH4=\\x07!\n");
}

TEST_F(PrinterTest, ASettingWithControlsIsEchoedWithThemVisible)
{
    StartWithPort(Directory + "/lpt\x1b]0;PWNED\x07\x1b[2J");
    AnswerWithKey(KeyLowerN);
    PrintLine("x");
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(ReportedFaults(), "vrshell: printing to " + Directory +
                                    "/lpt\\x1b]0;PWNED\\x07\\x1b[2J failed: no such file or directory\n");
}

class PrinterFifo : public PrinterTest {
protected:
    std::string Fifo = Directory + "/fifo";
    int Reader = -1;

    void SetUp() override
    {
        ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
        Reader = open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(Reader, 0);
        StartWithPort(Fifo);
    }
    void TearDown() override
    {
        if (Reader >= 0) close(Reader);
        PrinterTest::TearDown();
    }
    std::string Drain()
    {
        std::string bytes;
        char chunk[4096];
        ssize_t n;
        while ((n = read(Reader, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
        return bytes;
    }
};

TEST_F(PrinterFifo, AReaderGetsEveryPieceAtOnce)
{
    PrintLine("one");
    EXPECT_EQ(Drain(), "one\r\n");
    PrintText("two");
    EXPECT_EQ(Drain(), "two");
}

TEST_F(PrinterFifo, AReaderThatWentAwayIsAFaultAndDoesNotEndTheShell)
{
    PrintLine("one");
    close(Reader);
    Reader = -1;
    AnswerWithKey(KeyLowerN);
    PrintLine("two");
    EXPECT_TRUE(AbortFlag);
    EXPECT_EQ(Questions, 1);
}

// The reader never reads: once the pipe is full the printer counts as not ready after
// a bounded wait, instead of hanging the shell.
TEST_F(PrinterFifo, AReaderThatStopsReadingIsAFaultAfterABoundedWait)
{
    testing_support::EnvironmentSetting limit{"VRSHELL_TEST_STALL_LIMIT_MS", "1500"};
    AnswerWithKey(KeyLowerN);
    const std::string line(200, 'p');
    int lines = 0;
    while (!AbortFlag && lines < 1000) {
        PrintLine(line);
        ++lines;
    }
    EXPECT_TRUE(AbortFlag);
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(Drain().substr(0, line.size() + 2), line + "\r\n") << "what the pipe took is kept";
    EXPECT_EQ(ReportedFaults(), "vrshell: printing to " + Fifo + " failed: the printer took nothing for " +
                                    platform::StallLimitText() + "\n");
}

// A slow printer: the pipe holds one page, and the reader takes a page at a time, an
// eleventh of the stall limit apart. A piece of fifteen pages, as a DOS program may
// write at once, goes out in parts over more than the limit; since the printer took
// some of it all along, that is no fault. A reader that comes late only makes the piece
// take longer: it would have to be held up for ten times its gap to miss the limit.
TEST_F(PrinterFifo, AReaderThatTakesAPieceInPartsIsNoFault)
{
    testing_support::EnvironmentSetting limit{"VRSHELL_TEST_STALL_LIMIT_MS", "4000"};
    const std::chrono::milliseconds gap(platform::StallLimitMs() / 11);
    constexpr int Page = 4096;
    ASSERT_EQ(fcntl(Reader, F_SETPIPE_SZ, Page), Page);
    std::string piece;
    for (int i = 0; piece.size() < 15 * Page; ++i) piece += std::to_string(i) + ' ';
    piece.resize(15 * Page);
    std::string taken;
    std::atomic<bool> written{false};
    std::thread slowReader([&] {
        while (!written && taken.size() < piece.size()) {
            std::this_thread::sleep_for(gap);
            char chunk[Page];
            ssize_t n = read(Reader, chunk, sizeof chunk);
            if (n > 0) taken.append(chunk, static_cast<size_t>(n));
        }
    });
    uint16_t result = platform::WriteFile(PrintChannel, piece.data(), static_cast<uint16_t>(piece.size()));
    written = true;
    slowReader.join();
    taken += Drain();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(taken.size(), piece.size());
    EXPECT_TRUE(taken == piece) << "every byte once, in order";
    EXPECT_EQ(ReportedFaults(), "");
}

TEST_F(PrinterTest, ABreakPendingEndsTheShellAtTheNextWrite)
{
    StartPrinting();
    platform::RequestBreak();
    EXPECT_EQ(testing_support::ExitCodeOf([] { PrintLine("x"); }), platform::UserBreakExitCode);
    EXPECT_EQ(BytesOf(Printout), "");
    // A fresh start clears the break for the tests that follow in this process.
    testing_support::StartShell();
}

}  // namespace
