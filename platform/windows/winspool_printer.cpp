// Printing through the Windows print spooler: "winspool:" is the default printer,
// "winspool:NAME" a printer by its name (as the printers folder lists it, or
// \\server\printer). One printout is one job.

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/cups_printer.h"
#include "platform/dos.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

constexpr std::string_view WinspoolPrefix = "winspool:";

std::string Setting;
std::wstring JobName;

// The job of the printout under way.
HANDLE Printer = nullptr;
DWORD JobId = 0;
// Bytes of the last piece that reached the job before its write failed: the same
// piece comes again after Y, and goes on from the first byte not written.
std::size_t PartlyWritten = 0;
bool WriteFailed = false;

std::wstring PrinterName()
{
    std::string name = Setting.substr(WinspoolPrefix.size());
    if (!name.empty()) return WideFromSystem(name);
    DWORD length = 0;
    GetDefaultPrinterW(nullptr, &length);
    std::wstring wide(length, L'\0');
    if (length == 0 || !GetDefaultPrinterW(wide.data(), &length)) return {};
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}

// The text data type lets the print processor lay out the pages and honour form
// feeds on any printer, as a spooler's text filter does; a printer whose processor
// has no text type gets the bytes as they are.
DWORD StartDocument()
{
    for (const wchar_t* type : {L"TEXT", L"RAW"}) {
        DOC_INFO_1W document{};
        document.pDocName = JobName.empty() ? nullptr : JobName.data();
        document.pDatatype = const_cast<wchar_t*>(type);
        if (DWORD job = StartDocPrinterW(Printer, 1, reinterpret_cast<BYTE*>(&document)); job != 0) return job;
        if (GetLastError() != ERROR_INVALID_DATATYPE) return 0;
    }
    return 0;
}

void ClosePrinterHandle()
{
    if (Printer != nullptr) ClosePrinter(Printer);
    Printer = nullptr;
    JobId = 0;
    PartlyWritten = 0;
    WriteFailed = false;
}

// The job is deleted from the spooler, so that nothing of it prints.
void AbandonJob()
{
    if (JobId != 0) AbortPrinter(Printer);
    ClosePrinterHandle();
}

bool StartJob()
{
    std::wstring name = PrinterName();
    if (name.empty() || !OpenPrinterW(name.data(), &Printer, nullptr)) {
        Printer = nullptr;
        return false;
    }
    JobId = StartDocument();
    return JobId != 0;
}

// Job names are shown by the spooler as text; control characters are not.
std::wstring NameFromTitle(std::string_view title)
{
    std::wstring name = WideFromSystem(title);
    for (wchar_t& c : name) {
        if (c < 0x20) c = L'?';
    }
    return name;
}

}  // namespace

bool IsSpoolerTarget(std::string_view setting) { return setting.starts_with(WinspoolPrefix); }

bool SpoolerHasDefault()
{
    DWORD length = 0;
    GetDefaultPrinterW(nullptr, &length);
    return length > 0;
}

void SpoolerSelect(std::string_view setting)
{
    AbandonJob();
    Setting = setting;
}

void SpoolerJobName(std::string_view title) { JobName = NameFromTitle(title); }

uint16_t SpoolerWrite(const void* bytes, std::size_t count)
{
    if (Printer == nullptr && !StartJob()) {
        AbandonJob();
        return ErrorWriteFault;
    }
    auto* from = static_cast<const uint8_t*>(bytes);
    std::size_t skip = WriteFailed ? std::min(PartlyWritten, count) : 0;
    from += skip;
    count -= skip;
    PartlyWritten = skip;
    while (count > 0) {
        DWORD written = 0;
        if (!WritePrinter(Printer, const_cast<uint8_t*>(from), static_cast<DWORD>(count), &written) || written == 0) {
            WriteFailed = true;
            return ErrorWriteFault;
        }
        from += written;
        count -= written;
        PartlyWritten += written;
    }
    PartlyWritten = 0;
    WriteFailed = false;
    return 0;
}

uint16_t SpoolerEndJob()
{
    // Without a job nothing reached the spooler. A job whose last piece never got
    // through would print cut short: it goes.
    bool completed = Printer == nullptr || (!WriteFailed && EndDocPrinter(Printer));
    if (!completed) AbortPrinter(Printer);
    ClosePrinterHandle();
    return completed ? 0 : ErrorWriteFault;
}

}  // namespace platform
