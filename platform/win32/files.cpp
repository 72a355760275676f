#include "platform/os_files.h"

#include <windows.h>

#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"

namespace platform {

namespace {

HANDLE HandleOf(OsFile file) { return reinterpret_cast<HANDLE>(file); }

// Windows' error codes below 100 are the DOS ones they come from.
uint16_t ErrorToDos(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return ErrorFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ErrorPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return ErrorTooManyFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ErrorAccessDenied;
    case ERROR_NOT_READY: return ErrorDriveNotReady;
    default: return ErrorReadFault;
    }
}

// A DOS name is code page 437; Windows looks it up in any letter case.
std::wstring WideName(std::string_view dosName)
{
    std::wstring name;
    for (char c : dosName) name += static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(c)));
    return name;
}

}  // namespace

uint16_t OsOpenForReading(std::string_view dosName, OsFile& file)
{
    // Others may go on writing or even delete the file while the shell reads it.
    HANDLE handle =
        CreateFileW(WideName(dosName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return ErrorToDos(GetLastError());
    // Device names (CON, LPT1, NUL) and pipes open too, but are no files.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return ErrorAccessDenied;
    }
    file = reinterpret_cast<OsFile>(handle);
    return 0;
}

uint16_t OsFileSize(OsFile file, int64_t& size)
{
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(HandleOf(file), &bytes)) return ErrorReadFault;
    size = bytes.QuadPart;
    return 0;
}

uint16_t OsFilePosition(OsFile file, int64_t& position)
{
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(HandleOf(file), LARGE_INTEGER{}, &at, FILE_CURRENT)) return ErrorReadFault;
    position = at.QuadPart;
    return 0;
}

uint16_t OsSeek(OsFile file, int64_t position)
{
    LARGE_INTEGER to{};
    to.QuadPart = position;
    return SetFilePointerEx(HandleOf(file), to, nullptr, FILE_BEGIN) ? 0 : ErrorReadFault;
}

uint16_t OsRead(OsFile file, void* buffer, uint16_t count, uint16_t& got)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    got = 0;
    while (got < count) {
        DWORD n = 0;
        if (!::ReadFile(HandleOf(file), bytes + got, count - got, &n, nullptr)) return ErrorToDos(GetLastError());
        if (n == 0) break;
        got = static_cast<uint16_t>(got + n);
    }
    return 0;
}

void OsClose(OsFile file) { CloseHandle(HandleOf(file)); }

}  // namespace platform
