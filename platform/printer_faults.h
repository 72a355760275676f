#pragma once
// Why printouts failed, told once the shell has handed the terminal back: the message
// boxes keep their fixed words, and these lines say which target failed and why.

#include <string>
#include <string_view>

namespace platform {

// A fault met while printing to the target (as VRSHELL_LPT1 names it); each distinct
// one is told once. Both texts are taken as they came (a server's status message as
// it sent it): the line shows their control characters as visible_text.h does.
void NotePrinterFault(std::string_view target, std::string_view cause);
// What the system says of an errno value, written as a cause; 0, which names no
// error, gives a cause that says so instead of "success".
std::string ErrorText(int error);
// One line on standard error for each fault noted since start-up, then none are left;
// the runtime calls it after the terminal is restored, so no line lands on the screen.
void ReportPrinterFaults();
void ForgetPrinterFaults();

}  // namespace platform
