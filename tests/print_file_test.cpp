/*
 * Prints scratch files through the viewer's print command and compares the bytes that reach a file
 * used as the printer, along with the screen, the queued input and the printing state left behind.
 * PrintFile asks its questions while it runs, so answers are queued before the call, with a box
 * check ahead of the answer that closes the box. The port setting must be made before the shell
 * starts, and the viewed file opened after it.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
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
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_file.h"
#include "tests/support/shell_fixture.h"
#include "viewer/print_file.h"
#include "viewer/text_buffer.h"

namespace {

using namespace platform::headless;
using testing_support::BytesOf;
using testing_support::PrintTo;
using testing_support::ScratchFile;
using viewer::PrintFile;

constexpr uint16_t KeyLowerY = 0x1579, KeyLowerN = 0x316E, KeyX = 0x2D78;
const std::string LauncherTitle = "Instructions for Playing Vornhold Reach";
// Centred on 80 columns: the title has 39 characters, and (80 - 39) / 2 gives 20 blanks.
const std::string LauncherHeading = std::string(20, ' ') + LauncherTitle + "\r\n";

// Lines "L1" to "Ln", one per display line.
std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + "\r\n";
    return text;
}

std::string PrintedLines(int first, int last)
{
    std::string printed;
    for (int i = first; i <= last; ++i) printed += "  L" + std::to_string(i) + "\r\n";
    return printed;
}

// Title and page number make 39 + 11 = 50 characters, so 15 blanks centre them. This holds for
// one-digit pages only; page 10 would get 14.
std::string PageStart(int page)
{
    return "\f\r\n" + std::string(15, ' ') + LauncherTitle + "  -  Page " + std::to_string(page) + "\r\n\r\n";
}

std::string ScreenRows()
{
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += RowText(row) + "\n";
    return rows;
}

// Counts a box while it is on the screen.
int BoxesSeen = 0;
void QueueBoxCheck(const std::string& line1, const std::string& line2 = "")
{
    // The strings are captured by copy because the action runs later, inside PrintFile, when this
    // function's parameters are gone. With an empty second line, row 13 is not checked.
    QueueAction([line1, line2] {
        if (RowText(12).find(line1) != std::string::npos &&
            (line2.empty() || RowText(13).find(line2) != std::string::npos))
            ++BoxesSeen;
    });
}

// The viewed file holds its own handle, as the viewer's does; the printer is a file
// in a directory of its own.
class PrintFileTest : public ::testing::Test {
protected:
    testing_support::ScratchDirectory Scratch{"vrshell-lpt"};
    std::string PrinterDirectory = Scratch.Path.string();
    std::string Printout = PrinterDirectory + "/printout";
    std::string Port = PrinterDirectory + "/lpt1";
    testing_support::EnvironmentSetting Lpt1{"VRSHELL_LPT1"};
    std::unique_ptr<ScratchFile> Viewed;

    void Start(const std::string& port)
    {
        std::ofstream(Printout, std::ios::binary).flush();
        // Must come before the shell starts, because start-up opens the printer channel.
        Lpt1.Set(port.c_str());
        testing_support::StartShell();
        BoxesSeen = 0;
    }
    // After the start, which closes every file.
    void Create(const std::string& text) { Viewed = std::make_unique<ScratchFile>(text); }
    void View(const std::string& text)
    {
        Start(Printout);
        Create(text);
    }
    // What the viewer has when F5 is pressed: its buffer over its own handle.
    void ViewerReading()
    {
        testing_support::ReadThroughTextBuffer(*Viewed);
        viewer::LoadWindow(Viewed->Handle, 0, 10, 0);
    }
    // LPT1 is a link to /dev/full, so the first piece fails and the question comes,
    // until the test connects it to the printout file.
    void StartWithAFailingPrinter(const std::string& text)
    {
        // A failure here leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE. They must also queue the answer to the printer question, behind
        // the box check.
        ASSERT_EQ(symlink("/dev/full", Port.c_str()), 0);
        Start(Port);
        Create(text);
        QueueKey(input::KeyEnter);
        QueueBoxCheck("Paper out or printer not ready.", "Try again?");
    }
    void ConnectThePrinter()
    {
        // symlink fails on an existing name, so the old link goes first. The job notices the
        // change only by opening the port path again.
        unlink(Port.c_str());
        ASSERT_EQ(symlink(Printout.c_str(), Port.c_str()), 0);
    }
    void Print(const std::string& title = LauncherTitle)
    {
        QueueKey(input::KeyEnter);
        PrintFile(Viewed->Path, title);
    }
    // For jobs that got past the opening question, which give up the text buffer. A cancel at that
    // question keeps the buffer, so its test makes its own checks.
    void ExpectLeftAsTheViewerExpects()
    {
        EXPECT_EQ(input::LastKey, 0);
        EXPECT_FALSE(printing::AbortFlag);
        EXPECT_EQ(viewer::TextBuffer, nullptr);
        EXPECT_EQ(QueuedInput(), 0U) << "queued input left unused";
    }
    // A cancelled job leaves the buffer in place, and it is shared by the whole process, so it is
    // freed before the next test.
    void TearDown() override { viewer::FreeTextBuffer(); }
};

struct LayoutCase {
    const char* Name;
    std::string Text;
    std::string Title;
    std::string Printed;
};

class PrintFileLayout : public PrintFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PrintFileLayout, PrintsTheFormattedLinesInPages)
{
    const LayoutCase& c = GetParam();
    View(c.Text);
    ViewerReading();
    const std::string screen = ScreenRows();
    Print(c.Title);
    EXPECT_EQ(BytesOf(Printout), c.Printed);
    EXPECT_EQ(ScreenRows(), screen) << "no box is left on the screen";
    ExpectLeftAsTheViewerExpects();
}

// 70 + 9 = 79 characters, too long for one printed line: it breaks after the last blank and "end"
// moves to the next line.
const std::string Long78 = std::string(70, 'w') + " tail end";

INSTANTIATE_TEST_SUITE_P(
    Files, PrintFileLayout,
    ::testing::Values(
        LayoutCase{"EmptyFile", "", LauncherTitle, "\r\n" + LauncherHeading + "\r\n\f"},
        LayoutCase{"EmptyTitle", "a\n\nb", "", "\r\n  a\r\n  \r\n  b\r\n\f"},
        LayoutCase{"FiveLetterTitle", "x", "Rules", "\r\n" + std::string(37, ' ') + "Rules\r\n\r\n  x\r\n\f"},
        LayoutCase{"ControlCharacters",
                   "a\tb\x1b"
                   "c\fd\x01!",
                   "", "\r\n  a        b c\fd !\r\n\f"},
        LayoutCase{"MarkersAndWrapping", "^Iheading\r\n^1warning\r" + Long78, "",
                   "\r\n  heading\r\n  warning\r\n  " + std::string(70, 'w') + " tail \r\n  end\r\n\f"},
        LayoutCase{"TitledPageFilledExactly", NumberedLines(53), LauncherTitle,
                   "\r\n" + LauncherHeading + "\r\n" + PrintedLines(1, 53) + "\f"},
        LayoutCase{
            "TitledPageOneLineMore", NumberedLines(54), LauncherTitle,
            "\r\n" + LauncherHeading + "\r\n" + PrintedLines(1, 53) + PageStart(2) + PrintedLines(54, 54) + "\f"},
        LayoutCase{"UntitledPageFilledExactly", NumberedLines(55), "", "\r\n" + PrintedLines(1, 55) + "\f"},
        LayoutCase{"ThreePages", NumberedLines(53 * 3), LauncherTitle,
                   "\r\n" + LauncherHeading + "\r\n" + PrintedLines(1, 53) + PageStart(2) + PrintedLines(54, 106) +
                       PageStart(3) + PrintedLines(107, 159) + "\f"}),
    testing_support::CaseName());

TEST_F(PrintFileTest, PrintingTwicePrintsTheSameBytesTwice)
{
    View(NumberedLines(120));
    ViewerReading();
    // The file is 612 bytes long, so this window lies near its end. The printout must still begin
    // with L1, wherever the viewer was reading.
    viewer::LoadWindow(Viewed->Handle, 600, 700, 600);
    Print();
    const std::string once = BytesOf(Printout);
    ViewerReading();
    Print();
    EXPECT_EQ(BytesOf(Printout), once + once);
    EXPECT_EQ(once.substr(0, 2 + LauncherHeading.size() + 2 + 6), "\r\n" + LauncherHeading + "\r\n  L1\r\n");
}

TEST_F(PrintFileTest, CancelAtTheFirstQuestionPrintsNothingAndKeepsTheState)
{
    struct Case {
        const char* Name;
        bool RightClick;
    };
    for (Case c : {Case{"Esc", false}, Case{"RightClick", true}}) {
        // Only the first pass starts the shell and makes the file. Starting again would empty the
        // printout and hide bytes printed by the first pass.
        if (!Viewed) View(NumberedLines(10));
        ViewerReading();
        // Values a new job would not start with, so a reset made before the question is answered
        // shows up below.
        printing::PrintLineNo = 17;
        printing::PrintPage = 3;
        printing::PrintTitle = "Earlier";
        const std::string screen = ScreenRows();
        QueueBoxCheck("Get printer ready.");
        if (c.RightClick)
            QueueClick(40, 12, 2);
        else
            QueueKey(input::KeyEsc);
        PrintFile(Viewed->Path, LauncherTitle);
        EXPECT_EQ(BoxesSeen, 1) << c.Name;
        BoxesSeen = 0;
        EXPECT_EQ(BytesOf(Printout), "") << c.Name;
        EXPECT_EQ(input::LastKey, 0) << c.Name;
        EXPECT_FALSE(printing::AbortFlag) << c.Name;
        EXPECT_EQ(printing::PrintLineNo, 17) << c.Name;
        EXPECT_EQ(printing::PrintPage, 3) << c.Name;
        EXPECT_EQ(printing::PrintTitle, "Earlier") << c.Name;
        EXPECT_NE(viewer::TextBuffer, nullptr) << c.Name;
        EXPECT_EQ(ScreenRows(), screen) << c.Name;
        EXPECT_EQ(QueuedInput(), 0U) << c.Name;
    }
}

TEST_F(PrintFileTest, EscTypedBeforePrintingStartsSendsOnlyTheFormFeed)
{
    View(NumberedLines(10));
    // Both keys are waiting before the job begins: Enter answers the opening question, and Esc is
    // found before the first piece is sent.
    TypeAhead(input::KeyEnter);
    TypeAhead(input::KeyEsc);
    PrintFile(Viewed->Path, LauncherTitle);
    EXPECT_EQ(BytesOf(Printout), "\f");
    ExpectLeftAsTheViewerExpects();
}

TEST_F(PrintFileTest, OtherKeysTypedWhilePrintingAreDiscarded)
{
    View(NumberedLines(3));
    TypeAhead(input::KeyEnter);
    TypeAhead(KeyX);
    PrintFile(Viewed->Path, "");
    EXPECT_EQ(BytesOf(Printout), "\r\n" + PrintedLines(1, 3) + "\f");
    EXPECT_TRUE(platform::KeyBufferEmpty());
    ExpectLeftAsTheViewerExpects();
}

// The printer fails at the first line end; the test connects it and answers Y, with an
// Esc already typed behind the Y: the job stops before the next piece, and the closing
// form feed still goes out.
TEST_F(PrintFileTest, EscAfterARetryStopsBetweenPiecesAndTheFormFeedStillGoesOut)
{
    ASSERT_NO_FATAL_FAILURE(StartWithAFailingPrinter(NumberedLines(10)));
    // The keys are typed only once the question is up; an Esc typed before the job would stop it
    // before the printer could fail.
    QueueAction([&] {
        ConnectThePrinter();
        TypeAhead(KeyLowerY);
        TypeAhead(input::KeyEsc);
    });
    PrintFile(Viewed->Path, LauncherTitle);
    EXPECT_EQ(BoxesSeen, 1);
    EXPECT_EQ(BytesOf(Printout), "\r\n\f");
    ExpectLeftAsTheViewerExpects();
}

// The printer that failed is connected before the user answers N: it gets nothing
// more, not even the closing form feed.
TEST_F(PrintFileTest, APrinterGivenUpAtTheQuestionGetsNoFormFeed)
{
    ASSERT_NO_FATAL_FAILURE(StartWithAFailingPrinter(NumberedLines(10)));
    // With the printout connected first, a stray form feed would show up in it. On the failing
    // device its absence would prove nothing.
    QueueAction([&] { ConnectThePrinter(); });
    QueueKey(KeyLowerN);
    PrintFile(Viewed->Path, LauncherTitle);
    EXPECT_EQ(BoxesSeen, 1);
    EXPECT_EQ(BytesOf(Printout), "");
    ExpectLeftAsTheViewerExpects();
}

TEST_F(PrintFileTest, AStopAtThePrinterQuestionEndsTheJobWithoutAnotherQuestion)
{
    // This port fails throughout, so a second question would be possible at the end of the job,
    // and no answer is queued for one.
    Start("/dev/full");
    Create(NumberedLines(10));
    QueueKey(input::KeyEnter);
    QueueBoxCheck("Paper out or printer not ready.", "Try again?");
    QueueKey(KeyLowerN);
    PrintFile(Viewed->Path, LauncherTitle);
    EXPECT_EQ(BoxesSeen, 1) << "the closing form feed fails unasked";
    ExpectLeftAsTheViewerExpects();
}

TEST_F(PrintFileTest, AFileThatCannotBeOpenedGivesTheDiskErrorAndPrintsNothing)
{
    View("text");
    ViewerReading();
    const std::string screen = ScreenRows();
    QueueKey(input::KeyEnter);
    QueueBoxCheck("Disk error; unable to read file.");
    // Closes the error box. The earlier Enter answered the opening question, which comes before
    // the file is opened.
    QueueKey(input::KeyEnter);
    PrintFile(Viewed->Directory + "/GONE.TXT", LauncherTitle);
    EXPECT_EQ(BoxesSeen, 1);
    EXPECT_EQ(BytesOf(Printout), "");
    EXPECT_EQ(ScreenRows(), screen);
    ExpectLeftAsTheViewerExpects();
}

TEST_F(PrintFileTest, ABreakWhilePrintingEndsTheShell)
{
    View(NumberedLines(200));
    // Queued ahead of the Enter, so the break is already pending when the opening question is
    // answered and no byte goes out.
    QueueAction([] { platform::RequestBreak(); });
    QueueKey(input::KeyEnter);
    EXPECT_EQ(testing_support::ExitCodeOf([this] { PrintFile(Viewed->Path, LauncherTitle); }),
              platform::UserBreakExitCode);
    EXPECT_EQ(BytesOf(Printout), "");
    // A fresh start clears the break for the tests that follow in this process.
    viewer::FreeTextBuffer();
    testing_support::StartShell();
}

}  // namespace
