#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "input/events.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "platform/runtime.h"
#include "printing/printer.h"
#include "tests/support/environment.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/shell_fixture.h"

namespace {

using namespace printing;
using namespace platform::headless;
using testing_support::PrintTo;

constexpr uint16_t KeyLowerY = 0x1579, KeyUpperY = 0x1559, KeyLowerN = 0x316E, KeyX = 0x2D78;
const std::string LauncherTitle = "Instructions for Playing Vornhold Reach";

std::string BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Touch(const std::string& path, const std::string& bytes = "") { std::ofstream(path, std::ios::binary) << bytes; }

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
