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
#include "platform/win32/bounded_call.h"
#include "platform/win32/system_text.h"

namespace platform {

namespace {

constexpr std::string_view WinspoolPrefix = "winspool:";
// A job is deleted within this: a spooler that does not answer that soon will hardly
// print the job either.
constexpr int64_t DeleteLimitMs = 2000;

std::string Setting;
std::wstring JobName;

// The job of the printout under way, at the printer of that name.
HANDLE Printer = nullptr;
DWORD JobId = 0;
std::wstring JobPrinter;
// A piece that failed stays in the job as far as it got: the same piece comes again
// after Y, and goes on from the first byte that was not written.
std::size_t PartlyWritten = 0;
bool WriteFailed = false;
// Every byte the printout has delivered to its jobs so far. A job given up with a call
// that never returned is deleted, and the next write starts a new job with these
// bytes, so the job that prints holds the whole printout once. They are kept in a
// file because a printout may be as large as the file it prints.
HANDLE Printout = INVALID_HANDLE_VALUE;
uint64_t Delivered = 0;

std::string TargetName() { return Setting == WinspoolPrefix ? "the default printer" : Setting; }

void NoteFault(std::string_view cause) { NotePrinterFault(TargetName(), cause); }

std::string LastErrorText() { return SystemErrorText(GetLastError()); }

// Lets go of the job under way and of how far a failed piece of it got; closing the
// handle, where it may be closed, is the caller's.
void ForgetJob()
{
    Printer = nullptr;
    JobId = 0;
    PartlyWritten = 0;
    WriteFailed = false;
}

// The call given up may still use the job's handle, so the job is deleted through a
// handle of its own, and the job's is forgotten, never closed under the call.
void GiveUpJob()
{
    auto remove = [name = JobPrinter, job = JobId]() mutable {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(name.data(), &printer, nullptr)) return FALSE;
        BOOL deleted = SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE);
        ClosePrinter(printer);
        return deleted;
    };
    BOOL deleted = FALSE;
    if (JobId != 0 && (BoundedCall(remove, deleted, DeleteLimitMs, EscRule::Ignored) != CallEnd::Returned || !deleted))
        NoteFault("a job that was given up could not be deleted, so what it holds may print");
    ForgetJob();
}

// Every call that takes a printer's handle may wait on the spooler, which may be on
// another machine; false when the call was given up, its fault told.
template <typename Call>
bool SpoolerCall(Call call, std::invoke_result_t<Call&>& result)
{
    CallEnd end = BoundedCall(std::move(call), result);
    if (end == CallEnd::Returned) return true;
    if (end == CallEnd::Stalled) NoteFault("the print spooler answered nothing for " + StallLimitText());
    GiveUpJob();
    return false;
}

// The calls that end a job Esc may have stopped: the Esc stays for the printing module.
template <typename Call>
bool EndingCall(Call call, std::invoke_result_t<Call&>& result)
{
    if (BoundedCall(std::move(call), result, DeleteLimitMs, EscRule::Ignored) == CallEnd::Returned) return true;
    GiveUpJob();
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

void ClosePrinterHandle()
{
    HANDLE printer = Printer;
    ForgetJob();
    BOOL closed = FALSE;
    if (printer != nullptr) EndingCall([printer] { return ClosePrinter(printer); }, closed);
}

// The job is deleted from the spooler, so that nothing of it prints.
void CancelJob()
{
    BOOL aborted = FALSE;
    if (JobId != 0) EndingCall([printer = Printer] { return AbortPrinter(printer); }, aborted);
    ClosePrinterHandle();
}

bool OpenPrintout()
{
    if (Printout != INVALID_HANDLE_VALUE) return true;
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"vrs", 0, name) == 0) return false;
    Printout = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return Printout != INVALID_HANDLE_VALUE;
}

bool SeekPrintout(uint64_t offset)
{
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(Printout, to, nullptr, FILE_BEGIN);
}

// Written where the last delivered byte ends, so a piece that failed and comes again
// is kept once.
bool KeepDelivered(const uint8_t* bytes, std::size_t count)
{
    DWORD written = 0;
    return SeekPrintout(Delivered) && ::WriteFile(Printout, bytes, static_cast<DWORD>(count), &written, nullptr) &&
           written == count;
}

void ForgetPrintout()
{
    if (Printout != INVALID_HANDLE_VALUE) CloseHandle(Printout);
    Printout = INVALID_HANDLE_VALUE;
    Delivered = 0;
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

// False once a piece did not get through whole.
bool WriteWhole(const uint8_t* from, std::size_t count)
{
    while (count > 0) {
        DWORD written = WritePiece(from, count);
        if (written == 0) return false;
        from += written;
        count -= written;
        PartlyWritten += written;
    }
    return true;
}

// A new job begins with what the printout delivered to the one before.
bool ResendPrintout()
{
    uint8_t chunk[8192];
    if (!SeekPrintout(0)) return false;
    for (uint64_t left = Delivered; left > 0;) {
        DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, sizeof chunk)), got = 0;
        if (!::ReadFile(Printout, chunk, want, &got, nullptr) || got == 0) {
            NoteFault("the printout could not be read back: " + LastErrorText());
            return false;
        }
        PartlyWritten = 0;
        if (!WriteWhole(chunk, got)) return false;
        left -= got;
    }
    PartlyWritten = 0;
    return true;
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

bool StartJob()
{
    if (!OpenPrintout()) {
        NoteFault("no room for the printout: " + LastErrorText());
        return false;
    }
    JobPrinter = PrinterName();
    if (JobPrinter.empty()) {
        NoteFault("Windows has no default printer");
        return false;
    }
    auto open = [name = JobPrinter]() mutable {
        HANDLE printer = nullptr;
        return OpenPrinterW(name.data(), &printer, nullptr) ? printer : nullptr;
    };
    if (!SpoolerCall(open, Printer)) return false;
    if (Printer == nullptr) {
        NoteFault("no such printer: " + LastErrorText());
        return false;
    }
    return StartDocument() && ResendPrintout();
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
    ForgetPrintout();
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
    if (!KeepDelivered(from, count)) {
        NoteFault("no room for the printout: " + LastErrorText());
        CancelJob();
        return ErrorWriteFault;
    }
    std::size_t skip = WriteFailed ? std::min(PartlyWritten, count) : 0;
    PartlyWritten = skip;
    if (!WriteWhole(from + skip, count - skip)) return ErrorWriteFault;
    PartlyWritten = 0;
    WriteFailed = false;
    Delivered += count;
    return 0;
}

uint16_t SpoolerEndJob(bool stopped)
{
    uint16_t ended = 0;
    BOOL done = FALSE;
    if (stopped) {
        CancelJob();
    } else if (Printer == nullptr) {
        // A job that was given up and never started again has not printed what the
        // printout delivered to it; without one nothing reached the spooler.
        ended = Delivered == 0 ? 0 : ErrorWriteFault;
    } else if (WriteFailed) {
        // A job whose last piece never got through would print cut short: it goes too.
        NoteFault("the job stopped where the spooler took nothing");
        CancelJob();
        ended = ErrorWriteFault;
    } else if (!SpoolerCall([printer = Printer] { return EndDocPrinter(printer); }, done)) {
        ended = ErrorWriteFault;
    } else if (done) {
        ClosePrinterHandle();
    } else {
        NoteFault("the job was not completed: " + LastErrorText());
        CancelJob();
        ended = ErrorWriteFault;
    }
    ForgetPrintout();
    return ended;
}

}  // namespace platform
