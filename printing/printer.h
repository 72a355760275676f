#pragma once
// The shell's only way to the printer: text to LPT1 piece by piece, lines counted
// into pages with a form feed and a centred header, Esc to stop, and "Try again?"
// when the printer reports a fault.

#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "platform/short_string.h"

namespace printing {

extern platform::FileHandle PrintChannel;  // LPT1 in raw mode, open for the whole run
extern platform::String80 PrintTitle;      // the title in the page headers
extern int16_t PrintLineNo;                // lines counted on the current page
extern int16_t PrintPage;
extern int16_t LinesPerPage;  // a new page starts once the count passes it
extern bool AbortFlag;        // the user stopped the job; cleared by the client

// Start-up: LPT1 opened and switched to raw mode, so bytes reach it unchanged.
void OpenPrintChannel();
// Start-up, after the channel is open: the counters and title to their first values.
void InitPrinting();

void PrintText(std::string_view s);
void PrintLine(std::string_view s);
void PrintCentered(std::string_view s);
void NewPrintPage();
void PrintPageHeader();
// Called after every write with its result and exactly what it was to send: on a
// fault the user is asked, and what the printer has not taken of the piece goes out
// again for each Y.
void PrintRetry(uint16_t result, std::string_view text);

// The name under which a print spooler lists the coming printouts.
void NamePrintJob(std::string_view title);
// Sends the closing form feed of a job, unasked and whatever it gives; a printer that
// failed when the user stopped the job gets none.
void EjectPage();
// Ends the printout on the port: a spooler job completes, or is cancelled when the
// user stopped it. 0, or a fault.
uint16_t EndPrintJob();

}  // namespace printing
