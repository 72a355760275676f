#pragma once
// Writing to a printer whose reader or server has gone answers EPIPE, and writing a
// printer file past the file size limit answers EFBIG. The SIGPIPE or SIGXFSZ that
// comes with them must not end the shell: both are held back during the call and
// taken if the call raised them, so the failure comes back as the call's result.

#include <signal.h>

#include <cerrno>

namespace platform {

template <typename Call>
auto WithoutSigpipe(Call call)
{
    sigset_t writeSignals, previous, pending;
    sigemptyset(&writeSignals);
    sigaddset(&writeSignals, SIGPIPE);
    sigaddset(&writeSignals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &writeSignals, &previous);
    sigpending(&pending);
    bool pipeWasPending = sigismember(&pending, SIGPIPE) == 1;
    bool sizeWasPending = sigismember(&pending, SIGXFSZ) == 1;
    auto result = call();
    int callError = errno;
    sigpending(&pending);
    sigset_t raised;
    sigemptyset(&raised);
    if (!pipeWasPending && sigismember(&pending, SIGPIPE) == 1) sigaddset(&raised, SIGPIPE);
    if (!sizeWasPending && sigismember(&pending, SIGXFSZ) == 1) sigaddset(&raised, SIGXFSZ);
    timespec noWait{};
    while (sigtimedwait(&raised, nullptr, &noWait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = callError;
    return result;
}

}  // namespace platform
