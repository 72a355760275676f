#include "platform/printer_faults.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

std::vector<std::string> Lines;

}  // namespace

void NotePrinterFault(std::string_view target, std::string_view cause)
{
    std::string line = "vrshell: printing to " + std::string(target) + " failed: " + std::string(cause) + "\n";
    if (std::find(Lines.begin(), Lines.end(), line) == Lines.end()) Lines.push_back(line);
}

std::string ErrorText(int error)
{
    std::string text = std::strerror(error);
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
