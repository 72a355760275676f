#pragma once
// The DOS services the shell calls, one typed function per INT 21h service, served by
// the operating system underneath (os_files.h, printer_port.h). Results are DOS-style:
// 0 for success or a DOS error code; a device fault is 150 plus the critical-error
// code and never prompts.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using FileHandle = uint16_t;

constexpr uint16_t ErrorFileNotFound = 2;
constexpr uint16_t ErrorPathNotFound = 3;
constexpr uint16_t ErrorTooManyFiles = 4;
constexpr uint16_t ErrorAccessDenied = 5;
constexpr uint16_t ErrorInvalidHandle = 6;
constexpr uint16_t CriticalErrorBase = 150;
constexpr uint16_t ErrorDriveNotReady = CriticalErrorBase + 2;
constexpr uint16_t ErrorWriteFault = CriticalErrorBase + 0x0A;
constexpr uint16_t ErrorReadFault = CriticalErrorBase + 0x0B;

constexpr uint16_t DeviceRawMode = 0x0020;  // bit 5 of the device information word

// The command tail: the program's arguments joined by blanks, split into words at
// every character of code 20h or less.
void SetCommandLine(int argc, char** argv);
int ParamCount();
std::string ParamStr(int index);  // 1-based

// 4Ch: the exit hooks run, then the program ends with the code.
[[noreturn]] void ExitProgram(int code);

// 3Dh. Opens a regular file for reading only. A name without a '/' is a DOS name,
// looked up case-insensitively in the current directory.
uint16_t OpenFile(std::string_view name, FileHandle& handle);
// 42h. Positions are 64-bit, so files over 2 GiB are read correctly.
uint16_t FileSize(FileHandle handle, int64_t& size);
uint16_t FilePosition(FileHandle handle, int64_t& position);
uint16_t SeekFile(FileHandle handle, int64_t position);
// 3Fh. Fewer bytes than asked at the end of the file.
uint16_t ReadFile(FileHandle handle, void* buffer, uint16_t count, uint16_t& got);
// 3Eh.
uint16_t CloseFile(FileHandle handle);

// What DOS does as a program ends: every file and device handle is closed.
void CloseAllFiles();

// 3Ch on a device name; "LPT1" is the printer.
uint16_t OpenDevice(std::string_view name, FileHandle& handle);
// 44h, subfunctions 00h and 01h.
uint16_t GetDeviceInfo(FileHandle handle, uint16_t& info);
uint16_t SetDeviceInfo(FileHandle handle, uint16_t info);
// 40h. Delivered at once; 0 or an error result.
uint16_t WriteFile(FileHandle handle, const void* bytes, uint16_t count);

// 0Ch with AL = 00h: keys typed ahead are gone.
void ClearKeyboardBuffer();

// 48h with BX = FFFFh: the largest block one allocation can obtain, in bytes.
uint32_t LargestFreeBlock();

// Seeks (42h) and reads (3Fh) issued so far, so that a test can tell bytes served from
// memory from bytes fetched through DOS.
struct DosCounters {
    uint32_t Seeks, Reads;
};
extern DosCounters DosCalls;

}  // namespace platform
