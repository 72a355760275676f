#pragma once
// Writing to a printer whose reader or server has gone answers EPIPE, and the SIGPIPE
// that comes with it must not end the shell: the signal is held back during the call
// and taken if the call raised it, so the failure comes back as the call's result.

#include <signal.h>

#include <cerrno>

namespace platform {

template <typename Call>
auto WithoutSigpipe(Call call)
{
    sigset_t pipeOnly, previous, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    sigpending(&pending);
    bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    auto result = call();
    int callError = errno;
    sigpending(&pending);
    if (!alreadyPending && sigismember(&pending, SIGPIPE) == 1) {
        timespec noWait {};
        sigtimedwait(&pipeOnly, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = callError;
    return result;
}

}  // namespace platform
