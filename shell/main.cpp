/*
 * Runs the shell and turns an uncaught allocation failure into a fatal error.
 */
#include <new>

#include "platform/runtime.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    try {
        shell::ShellMain(argc, argv);
    } catch (const std::bad_alloc&) {
        platform::FatalError("out of memory");
    }
}
