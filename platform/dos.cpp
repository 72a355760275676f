/*
 * Serves DOS-style file, device and command-line calls from the host's files and the printer. A
 * handle is an index into one table whose open slots stand for either a host file or the printer:
 * files are read and sought, the printer is written. File and device calls return 0 or a DOS error
 * code. Opening a file, seeking, reading and writing look for a pending break before they touch
 * the table.
 */
#include "platform/dos.h"

#include <algorithm>
#include <vector>

#include "platform/bios.h"
#include "platform/host.h"
#include "platform/os_files.h"
#include "platform/printer_port.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// The command line's words; ParamStr(1) is the first element.
std::vector<std::string> Words;

// DOS handles 0-4 are the standard devices; files get 5 and up. The printer keeps
// its own handle so that the raw-mode word has somewhere to live.
constexpr FileHandle FirstFileHandle = 5;
// With handles 0-4 set aside, 15 can be open at once.
constexpr int MaxHandles = 20;
// A printer slot has no host file, so the calls that need one must test Printer first.
struct HandleSlot {
    bool Open = false;
    bool Printer = false;
    OsFile File = NoOsFile;
    uint16_t DeviceInfo = 0;
};
HandleSlot Handles[MaxHandles];

// Gives null for a standard device, a handle out of range or a closed one, so callers need just
// one test.
HandleSlot* SlotFor(FileHandle handle)
{
    if (handle < FirstFileHandle || handle >= MaxHandles || !Handles[handle].Open) return nullptr;
    return &Handles[handle];
}

// Takes the lowest free slot and resets it, so nothing of its last user remains; handle is left
// alone when the table is full.
bool NewHandle(FileHandle& handle)
{
    for (FileHandle h = FirstFileHandle; h < MaxHandles; ++h) {
        if (!Handles[h].Open) {
            Handles[h] = HandleSlot{};
            Handles[h].Open = true;
            handle = h;
            return true;
        }
    }
    return false;
}

// DOS names match in any letter case.
bool SameDosName(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

// Seeks and reads are counted before the handle is checked, so failed calls count too.
DosCounters DosCalls;

void SetCommandLine(int argc, char** argv)
{
    // The arguments are joined and split again at blanks, as DOS programs see one command tail:
    // the arguments "a b" and "c" become three words.
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    Words.clear();
    std::string word;
    for (char c : tail) {
        // Without the cast, bytes from 80h up could be negative as char and would count as blanks.
        if (static_cast<unsigned char>(c) <= 0x20) {
            if (!word.empty()) Words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) Words.push_back(word);
}

int ParamCount() { return static_cast<int>(Words.size()); }

std::string ParamStr(int index)
{
    // Index 0 gives an empty string, not the program's name.
    if (index < 1 || index > ParamCount()) return {};
    return Words[static_cast<size_t>(index - 1)];
}

void ExitProgram(int code)
{
    // The hooks must run first, while the program is still alive to clean up.
    RunExitHooks();
    HostExit(code);
}

uint16_t OpenFile(std::string_view name, FileHandle& handle)
{
    CheckBreak();
    OsFile file = NoOsFile;
    // Opened before a handle is taken, so a missing file uses no slot; with the table full the
    // file is closed again.
    if (uint16_t error = OsOpenForReading(name, file); error != 0) return error;
    if (!NewHandle(handle)) {
        OsClose(file);
        return ErrorTooManyFiles;
    }
    Handles[handle].File = file;
    return 0;
}

uint16_t FileSize(FileHandle handle, int64_t& size)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    return OsFileSize(slot->File, size);
}

uint16_t FilePosition(FileHandle handle, int64_t& position)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    return OsFilePosition(slot->File, position);
}

uint16_t SeekFile(FileHandle handle, int64_t position)
{
    CheckBreak();
    ++DosCalls.Seeks;
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    if (position < 0) return ErrorReadFault;
    return OsSeek(slot->File, position);
}

uint16_t ReadFile(FileHandle handle, void* buffer, uint16_t count, uint16_t& got)
{
    CheckBreak();
    ++DosCalls.Reads;
    // Cleared before the checks, so a refused handle leaves a count of 0.
    got = 0;
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    return OsRead(slot->File, buffer, count, got);
}

uint16_t CloseFile(FileHandle handle)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr) return ErrorInvalidHandle;
    // The printer's slot has nothing to close on the host and is just freed.
    if (slot->File != NoOsFile) OsClose(slot->File);
    *slot = HandleSlot{};
    return 0;
}

void CloseAllFiles()
{
    for (FileHandle h = FirstFileHandle; h < MaxHandles; ++h)
        if (Handles[h].Open) CloseFile(h);
}

uint16_t OpenDevice(std::string_view name, FileHandle& handle)
{
    if (!SameDosName(name, "LPT1")) return ErrorFileNotFound;
    // The slot is taken before the printer is opened, so a full table leaves the printer
    // untouched.
    if (!NewHandle(handle)) return ErrorTooManyFiles;
    Handles[handle].Printer = true;
    Handles[handle].DeviceInfo = 0x80C0;  // a character device
    PrinterOpen();
    return 0;
}

uint16_t GetDeviceInfo(FileHandle handle, uint16_t& info)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr) return ErrorInvalidHandle;
    info = slot->DeviceInfo;
    return 0;
}

uint16_t SetDeviceInfo(FileHandle handle, uint16_t info)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || !slot->Printer) return ErrorInvalidHandle;
    // Only the low byte can be set, as in DOS: setting the raw bit, 20h, turns 80C0h into 80E0h.
    slot->DeviceInfo = static_cast<uint16_t>((slot->DeviceInfo & 0xFF00) | (info & 0x00FF));
    return 0;
}

uint16_t WriteFile(FileHandle handle, const void* bytes, uint16_t count)
{
    CheckBreak();
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || !slot->Printer) return ErrorInvalidHandle;
    return PrinterWrite(bytes, count);
}

// Only the keys in the buffer were typed ahead. What the host still holds waits behind
// a button change the shell has not looked at yet (a flood of clicks, then Esc): a
// step handed over here would be dropped before the shell saw it.
void ClearKeyboardBuffer()
{
    Registers regs{};
    for (;;) {
        // Asked before each read, because the BIOS read call waits for a key when the buffer is
        // empty.
        regs.AH = KeyboardKeyWaiting;
        Interrupt(KeyboardInterrupt, regs);
        if (regs.Flags & ZeroFlag) break;
        regs.AH = KeyboardReadKey;
        Interrupt(KeyboardInterrupt, regs);
    }
}

// All of the PC's 640 KiB of conventional memory is free to the shell.
uint32_t LargestFreeBlock() { return 640 * 1024; }

}  // namespace platform
