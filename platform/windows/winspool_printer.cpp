// The spooler client for Windows: "winspool:" is the default printer, "winspool:NAME"
// a printer by its name (as Windows lists it, or \\server\printer). One printout is
// one job.

#include "platform/spooler.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/printer_faults.h"
#include "platform/windows/bounded_call.h"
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
// A job that holds bytes of the printout and was given up with a call that never
// returned: the rest of the printout cannot follow them, so it fails to its end.
bool JobLost = false;

std::string TargetName() { return Setting == WinspoolPrefix ? "the default printer" : Setting; }

void NoteFault(std::string_view cause) { NotePrinterFault(TargetName(), cause); }

std::string LastErrorText() { return SystemErrorText(GetLastError()); }

// A call the spooler did not answer in time may still use the handle it was given:
// the handle is forgotten, never closed under it.
void ForgetPrinter()
{
    JobLost = JobId != 0;
    Printer = nullptr;
    JobId = 0;
    PartlyWritten = 0;
    WriteFailed = false;
}

// Every call that takes a printer's handle may wait on the spooler, which may be on
// another machine; false when the call was given up, its fault told.
template <typename Call>
bool SpoolerCall(Call call, std::invoke_result_t<Call&>& result)
{
    WaitState state = BoundedCall(std::move(call), result);
    if (state == WaitState::Waiting) return true;
    if (state == WaitState::Stalled) NoteFault("the print spooler answered nothing for " + StallLimitText());
    ForgetPrinter();
    return false;
}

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
bool StartDocument()
{
    for (const wchar_t* type : {L"TEXT", L"RAW"}) {
        auto start = [printer = Printer, name = JobName, type]() mutable {
            DOC_INFO_1W document{};
            document.pDocName = name.empty() ? nullptr : name.data();
            document.pDatatype = const_cast<wchar_t*>(type);
            return StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document));
        };
        if (!SpoolerCall(start, JobId)) return false;
        if (JobId != 0) return true;
        if (GetLastError() != ERROR_INVALID_DATATYPE) break;
    }
    NoteFault("the printer does not accept jobs: " + LastErrorText());
    return false;
}

void ClosePrinterHandle()
{
    HANDLE printer = std::exchange(Printer, nullptr);
    JobId = 0;
    PartlyWritten = 0;
    WriteFailed = false;
    BOOL closed = FALSE;
    if (printer != nullptr) SpoolerCall([printer] { return ClosePrinter(printer); }, closed);
}

// The job is deleted from the spooler, so that nothing of it prints.
void CancelJob()
{
    BOOL aborted = FALSE;
    if (JobId != 0) SpoolerCall([printer = Printer] { return AbortPrinter(printer); }, aborted);
    ClosePrinterHandle();
    JobLost = false;
}

bool StartJob()
{
    std::wstring name = PrinterName();
    if (name.empty()) {
        NoteFault("Windows has no default printer");
        return false;
    }
    auto open = [name]() mutable {
        HANDLE printer = nullptr;
        return OpenPrinterW(name.data(), &printer, nullptr) ? printer : nullptr;
    };
    if (!SpoolerCall(open, Printer)) return false;
    if (Printer == nullptr) {
        NoteFault("no such printer: " + LastErrorText());
        return false;
    }
    return StartDocument();
}

// The piece is the call's own: a call given up may still read it after the caller's
// buffer is gone. 0 when the spooler took nothing.
DWORD WritePiece(const uint8_t* from, std::size_t count)
{
    auto write = [printer = Printer, piece = std::vector<uint8_t>(from, from + count)]() mutable {
        DWORD written = 0;
        return WritePrinter(printer, piece.data(), static_cast<DWORD>(piece.size()), &written) ? written : 0;
    };
    DWORD written = 0;
    if (!SpoolerCall(write, written)) return 0;
    if (written == 0) {
        NoteFault("the spooler took nothing: " + LastErrorText());
        WriteFailed = true;
    }
    return written;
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
    if (JobLost) return ErrorWriteFault;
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
        DWORD written = WritePiece(from, count);
        if (written == 0) return ErrorWriteFault;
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
    if (JobLost) {
        JobLost = false;
        return stopped ? 0 : ErrorWriteFault;
    }
    // Without a job nothing reached the spooler.
    if (Printer == nullptr) return 0;
    if (stopped) {
        CancelJob();
        return 0;
    }
    // A job whose last piece never got through would print cut short: it goes too.
    BOOL ended = FALSE;
    if (!WriteFailed && !SpoolerCall([printer = Printer] { return EndDocPrinter(printer); }, ended)) {
        JobLost = false;
        return ErrorWriteFault;
    }
    if (ended) {
        ClosePrinterHandle();
        return 0;
    }
    NoteFault(WriteFailed ? "the job stopped where the spooler took nothing"
                          : "the job was not completed: " + LastErrorText());
    CancelJob();
    return ErrorWriteFault;
}

}  // namespace platform
