#pragma once
// The few POSIX calls that the shared unit tests make to set up their scratch
// directories, files and environment, for the Windows build of those tests, which
// reaches them through the compiler's -include. Windows' C library has the same
// services under other names.

// File positions of 64 bits in the C library's calls (lseek, ftruncate).
#define _FILE_OFFSET_BITS 64

#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Files opened through the C library keep their bytes, as on POSIX, instead of
// turning line ends into CR LF.
inline const int BinaryFiles = (_fmode = _O_BINARY, 0);

inline char* mkdtemp(char* pattern)
{
    if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0 || _mkdir(pattern) != 0) return nullptr;
    return pattern;
}

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name) != nullptr) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable.
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

inline long long pwrite(int fd, const void* bytes, size_t count, long long offset)
{
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return _write(fd, bytes, static_cast<unsigned>(count));
}

// Windows' permission bits cannot take reading away from a file's owner, as root
// reads every file on POSIX: tests that need an unreadable file skip as for root.
inline int geteuid() { return 0; }

// Windows has no FIFOs: the tests that need one are left out of the Windows run (see
// POSIX_ONLY_TESTS), and these only let them compile.
#define O_NONBLOCK 0
#define F_SETFL 4
inline int mkfifo(const char*, int)
{
    errno = ENOSYS;
    return -1;
}
inline int fcntl(int, int, ...) { return 0; }
