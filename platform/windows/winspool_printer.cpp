// The spooler client for Windows: "winspool:" is the default printer, "winspool:NAME"
// a printer by its name (as Windows lists it, or \\server\printer). One printout is
// one job.

#include "platform/spooler.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/dos.h"
#include "platform/printer_faults.h"
#include "platform/windows/system_text.h"

namespace platform {

namespace {

constexpr std::string_view WinspoolPrefix = "winspool:";

std::string Setting;
std::wstring JobName;

// The job of the printout under way.
HANDLE Printer = nullptr;
DWORD JobId = 0;
// A piece that failed stays in the job as far as it got: the same piece comes again
// after Y, and goes on from the first byte that was not written.
std::size_t PartlyWritten = 0;
bool WriteFailed = false;

std::string TargetName() { return Setting == WinspoolPrefix ? "the default printer" : Setting; }

void NoteFault(std::string_view cause) { NotePrinterFault(TargetName(), cause); }

std::string LastErrorText() { return SystemErrorText(GetLastError()); }

std::wstring DefaultPrinter()
{
    DWORD length = 0;
    GetDefaultPrinterW(nullptr, &length);
    std::wstring name(length, L'\0');
    if (length == 0 || !GetDefaultPrinterW(name.data(), &length)) return {};
    name.resize(length - 1);
    return name;
}

std::wstring PrinterName()
{
    std::string name = Setting.substr(WinspoolPrefix.size());
    return name.empty() ? DefaultPrinter() : WideFromSystem(name);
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
        if (GetLastError() != ERROR_INVALID_DATATYPE) break;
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
void CancelJob()
{
    if (JobId != 0) AbortPrinter(Printer);
    ClosePrinterHandle();
}

bool StartJob()
{
    std::wstring name = PrinterName();
    if (name.empty()) {
        NoteFault("Windows has no default printer");
        return false;
    }
    if (!OpenPrinterW(name.data(), &Printer, nullptr)) {
        Printer = nullptr;
        NoteFault("no such printer: " + LastErrorText());
        return false;
    }
    JobId = StartDocument();
    if (JobId == 0) NoteFault("the printer does not accept jobs: " + LastErrorText());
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

void SpoolerSelect(std::string_view setting)
{
    CancelJob();
    Setting = setting;
}

bool SpoolerSelectDefault()
{
    if (DefaultPrinter().empty()) return false;
    SpoolerSelect(WinspoolPrefix);
    return true;
}

void SpoolerJobName(std::string_view title) { JobName = NameFromTitle(title); }

uint16_t SpoolerWrite(const void* bytes, std::size_t count)
{
    if (Printer == nullptr && !StartJob()) {
        CancelJob();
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
            NoteFault("the spooler took nothing: " + LastErrorText());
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

uint16_t SpoolerEndJob(bool stopped)
{
    // Without a job nothing reached the spooler.
    if (Printer == nullptr) return 0;
    if (stopped) {
        CancelJob();
        return 0;
    }
    // A job whose last piece never got through would print cut short: it goes too.
    if (!WriteFailed && EndDocPrinter(Printer)) {
        ClosePrinterHandle();
        return 0;
    }
    NoteFault(WriteFailed ? "the job stopped where the spooler took nothing"
                          : "the job was not completed: " + LastErrorText());
    CancelJob();
    return ErrorWriteFault;
}

}  // namespace platform
