// Loaded with LD_PRELOAD, it makes one allocation of a program fail, as memory running
// out would: with VRSHELL_FAIL_ALLOCATION=N the N-th call of malloc, calloc or realloc
// since the program started returns null with errno ENOMEM; with VRSHELL_FAIL_ONWARDS=1
// too, so does every call after it, as when memory stays exhausted. With
// VRSHELL_COUNT_ALLOCATIONS=FILE the number of calls is written to FILE as the program
// exits, which gives the failure points a run has.
//
// It is built without the sanitizers, whose own allocator could not be replaced, and
// hands every other call to the C library's allocator.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

std::atomic<unsigned long> Calls{0};

// Read at the first call, which may come before any constructor of this library runs.
unsigned long FailingCall()
{
    static const unsigned long failing = [] {
        const char* setting = std::getenv("VRSHELL_FAIL_ALLOCATION");
        return setting != nullptr ? std::strtoul(setting, nullptr, 10) : 0UL;
    }();
    return failing;
}

bool FailingOnwards()
{
    static const bool onwards = [] {
        const char* setting = std::getenv("VRSHELL_FAIL_ONWARDS");
        return setting != nullptr && *setting == '1';
    }();
    return onwards;
}

bool ThisCallFails()
{
    unsigned long call = ++Calls;
    bool fails = FailingCall() > 0 && (FailingOnwards() ? call >= FailingCall() : call == FailingCall());
    if (!fails) return false;
    errno = ENOMEM;
    return true;
}

// With the count kept as a number of digits on the stack: the heap is what is counted.
__attribute__((destructor)) void WriteCount()
{
    const char* file = std::getenv("VRSHELL_COUNT_ALLOCATIONS");
    if (file == nullptr) return;
    char digits[32];
    char* end = digits + sizeof digits;
    char* at = end;
    unsigned long count = Calls;
    do {
        *--at = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count > 0);
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t written = write(fd, at, static_cast<std::size_t>(end - at));
    (void)written;
    close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return ThisCallFails() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) { return ThisCallFails() ? nullptr : __libc_calloc(count, size); }

void* realloc(void* block, std::size_t size) { return ThisCallFails() ? nullptr : __libc_realloc(block, size); }
}
