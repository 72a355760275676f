#pragma once
// The operating system's side of the DOS file services: a regular file opened for
// reading by its DOS name and read with 64-bit positions. platform/posix and
// platform/win32 each serve it; results are DOS error codes, as in dos.h.

#include <cstdint>
#include <string_view>

namespace platform {

// A POSIX file descriptor or a Windows handle.
using OsFile = intptr_t;
constexpr OsFile NoOsFile = -1;

// Only regular files open: a directory, a device or a FIFO under the name is refused.
uint16_t OsOpenForReading(std::string_view dosName, OsFile& file);
uint16_t OsFileSize(OsFile file, int64_t& size);
uint16_t OsFilePosition(OsFile file, int64_t& position);
uint16_t OsSeek(OsFile file, int64_t position);
// Reads until count bytes or the end of the file.
uint16_t OsRead(OsFile file, void* buffer, uint16_t count, uint16_t& got);
void OsClose(OsFile file);

}  // namespace platform
