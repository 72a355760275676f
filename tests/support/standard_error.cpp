#include "tests/support/standard_error.h"

#include <unistd.h>

#include <cstdio>

namespace testing_support {

std::string StandardErrorOf(const std::function<void()>& call)
{
    std::FILE* capture = std::tmpfile();
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    call();
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, capture)) > 0;) text.append(chunk, n);
    std::fclose(capture);
    return text;
}

}  // namespace testing_support
