// Setting a file's size, for the tests' sparse files beyond 2 GiB. mingw-w64's own
// ftruncate64, which the C library's ftruncate and libstdc++'s resize_file call,
// first asks the volume for its free space, and that question fails under wine for
// some folders (EFBIG); this one sets the size as Windows does, with SetEndOfFile.
// Linked statically, it takes the place of the library's.

#include <windows.h>

#include <io.h>

#include <cerrno>

extern "C" int ftruncate64(int fd, _off64_t length)
{
    auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    LARGE_INTEGER size{};
    size.QuadPart = length;
    LARGE_INTEGER position{};
    if (file == INVALID_HANDLE_VALUE || length < 0 ||
        !SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT) ||
        !SetFilePointerEx(file, size, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        errno = EINVAL;
        return -1;
    }
    SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    return 0;
}
