#include "viewer/print_file.h"

#include "input/events.h"
#include "platform/dos.h"
#include "printing/printer.h"
#include "viewer/line_format.h"
#include "viewer/text_buffer.h"
#include "windows/message_box.h"

namespace viewer {

namespace {

constexpr int16_t PrintWidth = 76;
constexpr std::string_view Margin = "  ";

void StartJob(std::string_view title)
{
    printing::PrintLineNo = 0;
    printing::PrintPage = 1;
    printing::AbortFlag = false;
    printing::PrintTitle = title;
    printing::NamePrintJob(title);
}

// Page 1 opens with the title between blank lines instead of a page header.
void PrintLines(platform::FileHandle file, std::string_view title)
{
    platform::FileSize(file, TextFileSize);
    int64_t pos = 0;
    printing::PrintLine("");
    if (!title.empty()) {
        printing::PrintCentered(title);
        printing::PrintLine("");
    }
    DisplayLine line;
    while (pos < TextFileSize && !printing::AbortFlag) {
        FormatLine(file, pos, line, true, PrintWidth);
        platform::String255 printed = Margin;
        printed.Append(line);
        printing::PrintLine(printed);
    }
}

}  // namespace

void PrintFile(std::string_view fileName, std::string_view title)
{
    windows::MessageBox("Get printer ready.", "", windows::BoxNotice);
    if (input::LastKey == input::KeyEsc) {
        input::LastKey = 0;
        return;
    }
    windows::MessageBox("Printing...", "", windows::BoxAbortable);
    StartJob(title);
    AllocTextBuffer();
    // The viewer's bytes came through its own handle, and the file by this name may
    // have been replaced since: the printout reads everything afresh from byte 0.
    DiscardWindow();
    // The viewer holds the same file open, so this fails only when no handle is left
    // or the disk has gone; then nothing is printed, not even the form feed.
    platform::FileHandle file = 0;
    if (platform::OpenFile(fileName, file) == 0) {
        PrintLines(file, title);
        platform::CloseFile(file);
        printing::EjectPage();
        uint16_t ended = printing::EndPrintJob();
        windows::MessageBox("", "", windows::BoxRestore);
        if (ended != 0) windows::MessageBox("Paper out or printer not ready.", "", windows::BoxNotice);
    } else {
        windows::MessageBox("", "", windows::BoxRestore);
        windows::MessageBox("Disk error; unable to read file.", "", windows::BoxNotice);
    }
    FreeTextBuffer();
    input::LastKey = 0;
    printing::AbortFlag = false;
}

}  // namespace viewer
