/*
 * Gives read-only file access by DOS name over POSIX descriptors, returning 0 or a DOS error code.
 * A successful open hands out the descriptor as the OsFile that the other calls take until it is
 * closed. The kernel keeps the file position, so each read starts where the last read or seek left
 * it.
 */
#include "platform/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"

namespace platform {

namespace {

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
    // The exact spelling wins, and a name with a slash is never matched by case.
    if (wanted.find('/') != std::string::npos || access(wanted.c_str(), F_OK) == 0) return wanted;
    DIR* dir = opendir(".");
    if (dir == nullptr) return wanted;
    // Without a match the name stays as given, so the open that follows reports the error.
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

int Fd(OsFile file) { return static_cast<int>(file); }

}  // namespace

uint16_t OsOpenForReading(std::string_view dosName, OsFile& file)
{
    std::string path = FindDosName(dosName);
    // Non-blocking, so that a FIFO given the file's name cannot hang the open.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ErrnoToDos(errno);
    struct stat info {};
    // A directory can be opened read-only without an error, so it is refused here; file is set
    // only on success.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ErrorAccessDenied;
    }
    // Only the open needed the flag.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = fd;
    return 0;
}

uint16_t OsFileSize(OsFile file, int64_t& size)
{
    struct stat info {};
    if (fstat(Fd(file), &info) != 0) return ErrorReadFault;
    size = info.st_size;
    return 0;
}

uint16_t OsFilePosition(OsFile file, int64_t& position)
{
    off_t at = lseek(Fd(file), 0, SEEK_CUR);
    if (at < 0) return ErrorReadFault;
    position = at;
    return 0;
}

uint16_t OsSeek(OsFile file, int64_t position) { return lseek(Fd(file), position, SEEK_SET) < 0 ? ErrorReadFault : 0; }

uint16_t OsRead(OsFile file, void* buffer, uint16_t count, uint16_t& got)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    got = 0;
    // A read may return fewer bytes than asked, so it repeats until count is reached or the file
    // ends. A result of 0 with got below count therefore means end of file; after a fault, got
    // still counts the bytes already stored.
    while (got < count) {
        ssize_t n = read(Fd(file), bytes + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorReadFault;
        if (n == 0) break;
        got = static_cast<uint16_t>(got + n);
    }
    return 0;
}

void OsClose(OsFile file) { close(Fd(file)); }

}  // namespace platform
