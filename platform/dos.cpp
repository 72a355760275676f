#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/bios.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/printer_port.h"
#include "platform/runtime.h"

namespace platform {

namespace {

std::vector<std::string> Words;

// DOS handles 0-4 are the standard devices; files get 5 and up. The printer keeps
// its own handle so that the raw-mode word has somewhere to live.
constexpr FileHandle FirstFileHandle = 5;
constexpr int MaxHandles = 20;
struct HandleSlot {
    bool Open = false;
    bool Printer = false;
    int Fd = -1;
    uint16_t DeviceInfo = 0;
};
HandleSlot Handles[MaxHandles];

HandleSlot* SlotFor(FileHandle handle)
{
    if (handle < FirstFileHandle || handle >= MaxHandles || !Handles[handle].Open) return nullptr;
    return &Handles[handle];
}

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

uint16_t ErrnoToDos(int error)
{
    switch (error) {
    case ENOENT: return ErrorFileNotFound;
    case ENOTDIR: return ErrorPathNotFound;
    case EMFILE:
    case ENFILE: return ErrorTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return ErrorAccessDenied;
    default: return ErrorReadFault;
    }
}

// A DOS name in the current directory, whatever the case of the name on disk.
std::string FindDosName(std::string_view name)
{
    std::string wanted(name);
    if (wanted.find('/') != std::string::npos || access(wanted.c_str(), F_OK) == 0) return wanted;
    DIR* dir = opendir(".");
    if (dir == nullptr) return wanted;
    std::string found = wanted;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, wanted.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

DosCounters DosCalls;

void SetCommandLine(int argc, char** argv)
{
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    Words.clear();
    std::string word;
    for (char c : tail) {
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
    if (index < 1 || index > ParamCount()) return {};
    return Words[static_cast<size_t>(index - 1)];
}

void ExitProgram(int code)
{
    RunExitHooks();
    HostExit(code);
}

uint16_t OpenFile(std::string_view name, FileHandle& handle)
{
    CheckBreak();
    std::string path = FindDosName(name);
    // Non-blocking, so that a FIFO given the file's name cannot hang the open.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ErrnoToDos(errno);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ErrorAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!NewHandle(handle)) {
        close(fd);
        return ErrorTooManyFiles;
    }
    Handles[handle].Fd = fd;
    return 0;
}

uint16_t FileSize(FileHandle handle, int64_t& size)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    struct stat info {};
    if (fstat(slot->Fd, &info) != 0) return ErrorReadFault;
    size = info.st_size;
    return 0;
}

uint16_t FilePosition(FileHandle handle, int64_t& position)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    off_t at = lseek(slot->Fd, 0, SEEK_CUR);
    if (at < 0) return ErrorReadFault;
    position = at;
    return 0;
}

uint16_t SeekFile(FileHandle handle, int64_t position)
{
    CheckBreak();
    ++DosCalls.Seeks;
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    if (position < 0 || lseek(slot->Fd, position, SEEK_SET) < 0) return ErrorReadFault;
    return 0;
}

uint16_t ReadFile(FileHandle handle, void* buffer, uint16_t count, uint16_t& got)
{
    CheckBreak();
    ++DosCalls.Reads;
    got = 0;
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr || slot->Printer) return ErrorInvalidHandle;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (got < count) {
        ssize_t n = read(slot->Fd, bytes + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorReadFault;
        if (n == 0) break;
        got = static_cast<uint16_t>(got + n);
    }
    return 0;
}

uint16_t CloseFile(FileHandle handle)
{
    HandleSlot* slot = SlotFor(handle);
    if (slot == nullptr) return ErrorInvalidHandle;
    if (slot->Fd >= 0) close(slot->Fd);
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
    if (strncasecmp(std::string(name).c_str(), "LPT1", 5) != 0) return ErrorFileNotFound;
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

void ClearKeyboardBuffer()
{
    HostPoll();
    Registers regs{};
    for (;;) {
        regs.AH = 0x01;
        Interrupt(0x16, regs);
        if (regs.Flags & ZeroFlag) break;
        regs.AH = 0x00;
        Interrupt(0x16, regs);
    }
}

uint32_t LargestFreeBlock() { return 655360; }

}  // namespace platform
