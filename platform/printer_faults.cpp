/*
 * Keeps printing failures as finished lines in memory, in the order first noted, until they are
 * written to standard error or dropped.
 */
#include "platform/printer_faults.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/visible_text.h"

namespace platform {

namespace {

std::vector<std::string> Lines;

}  // namespace

void NotePrinterFault(std::string_view target, std::string_view cause)
{
    std::string line = "vrshell: printing to " + VisibleText(target) + " failed: " + VisibleText(cause) + "\n";
    // The whole line is compared, so one cause on two targets gives two lines.
    if (std::find(Lines.begin(), Lines.end(), line) == Lines.end()) Lines.push_back(line);
}

std::string ErrorText(int error)
{
    // strerror(0) is "Success", which no cause of a fault may say.
    if (error == 0) return "the system gave no reason";
    std::string text = std::strerror(error);
    // Lowered to follow "failed: ", as in "no such device"; the cast matters because tolower is
    // undefined for negative char values.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

void ReportPrinterFaults()
{
    for (const std::string& line : Lines) std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    Lines.clear();
}

void ForgetPrinterFaults() { Lines.clear(); }

}  // namespace platform
