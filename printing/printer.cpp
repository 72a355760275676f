#include "printing/printer.h"

#include <algorithm>
#include <string>

#include "input/events.h"
#include "input/keyboard.h"
#include "platform/console.h"
#include "platform/printer_port.h"
#include "platform/spooler.h"
#include "windows/message_box.h"

namespace printing {

platform::FileHandle PrintChannel;
platform::String80 PrintTitle;
int16_t PrintLineNo;
int16_t PrintPage;
int16_t LinesPerPage;
bool AbortFlag;

namespace {

constexpr std::size_t PageWidth = 80;
constexpr char FormFeed = '\x0C';
constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view PageLiteral = "  -  Page ";
// The form feed and the line end go to the printer in one piece.
constexpr std::string_view PageBreak = "\x0C\r\n";
constexpr int16_t CountedLinesPerPage = 55;
constexpr int16_t HeaderLines = 2;  // the header and the blank line under it

// The printer failed the last piece and the user did not have it sent again.
bool PrinterFailed;

uint16_t WriteChannel(std::string_view text)
{
    return platform::WriteFile(PrintChannel, text.data(), static_cast<uint16_t>(text.size()));
}

void Send(std::string_view text) { PrintRetry(WriteChannel(text), text); }

// Tabs, escapes and other control codes would move the print head or switch the
// printer's modes; only the form feed is meant to reach it.
platform::String255 Filtered(std::string_view s)
{
    platform::String255 text = s;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 && text[i] != FormFeed) text[i] = ' ';
    return text;
}

platform::String255 Centred(std::string_view s)
{
    platform::String255 line;
    if (s.size() < PageWidth) line = std::string((PageWidth - s.size()) / 2, ' ');
    line.Append(s);
    return line;
}

// A key waiting is read, so keys typed while printing reach neither the viewer nor the
// next question; Esc stops the printout.
void TakeWaitingKey()
{
    if (!platform::KeyPressed()) return;
    input::LastKey = input::PollKey();
    if (input::LastKey == input::KeyEsc) AbortFlag = true;
}

char AnswerLetter()
{
    auto c = static_cast<char>(input::LastKey & 0xFF);
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void OpenPrintChannel()
{
    platform::OpenDevice("LPT1", PrintChannel);
    uint16_t info = 0;
    platform::GetDeviceInfo(PrintChannel, info);
    info = static_cast<uint16_t>((info & 0x00FF) | platform::DeviceRawMode);
    platform::SetDeviceInfo(PrintChannel, info);
}

void InitPrinting()
{
    PrintTitle = "";
    PrintLineNo = 1;
    PrintPage = 1;
    LinesPerPage = CountedLinesPerPage;
    AbortFlag = false;
    PrinterFailed = false;
}

void PrintText(std::string_view s)
{
    TakeWaitingKey();
    if (AbortFlag) return;
    if (PrintLineNo > LinesPerPage) NewPrintPage();
    // A stop answered at the page break stops this piece too.
    if (AbortFlag) return;
    Send(Filtered(s));
}

void PrintLine(std::string_view s)
{
    PrintText(s);
    if (AbortFlag) return;
    Send(LineEnd);
    ++PrintLineNo;
}

void PrintCentered(std::string_view s) { PrintLine(Centred(s)); }

void NewPrintPage()
{
    Send(PageBreak);
    if (AbortFlag) return;
    ++PrintPage;
    PrintPageHeader();
}

void PrintPageHeader()
{
    PrintLineNo = 1;
    platform::String80 header = PrintTitle;
    header.Append(PageLiteral);
    header.Append(std::to_string(PrintPage));
    platform::String255 line = Centred(header);
    line.Append(LineEnd);
    Send(line);
    if (AbortFlag) return;
    Send(LineEnd);
    if (AbortFlag) return;
    PrintLineNo = static_cast<int16_t>(PrintLineNo + HeaderLines);
}

// An Esc that ended the printer's wait stops the printout at once, with no question.
// The bytes the printer took before a fault are not sent again.
void PrintRetry(uint16_t result, std::string_view text)
{
    if (result != 0) TakeWaitingKey();
    while (result != 0 && !AbortFlag) {
        text.remove_prefix(std::min(platform::PrinterAccepted(), text.size()));
        windows::MessageBox("Paper out or printer not ready.", "Try again?", windows::BoxQuestion);
        if (AnswerLetter() == 'Y')
            result = WriteChannel(text);
        else
            AbortFlag = true;
    }
    PrinterFailed = result != 0;
}

void NamePrintJob(std::string_view title) { platform::SpoolerJobName(title); }

// A printer that failed and was given up on gets nothing more: the form feed would
// only open a new job, or stall, again. An Esc that ended the form feed's wait stops
// the job like any other, rather than reaching the viewer.
void EjectPage()
{
    bool givenUp = AbortFlag && PrinterFailed;
    PrinterFailed = false;
    if (!givenUp && WriteChannel(std::string_view(&FormFeed, 1)) != 0) TakeWaitingKey();
}

uint16_t EndPrintJob() { return platform::PrinterEndJob(AbortFlag); }

}  // namespace printing
