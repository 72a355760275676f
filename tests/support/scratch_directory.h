#pragma once
// A fresh directory of a test's own under the system's temporary directory, removed
// with everything in it when the record goes, however the test ends.

#include <filesystem>
#include <string_view>

namespace testing_support {

struct ScratchDirectory {
    // The directory is named after the prefix; Path stays empty, and the test fails,
    // when none can be made.
    explicit ScratchDirectory(std::string_view prefix = "vrshell");
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::filesystem::path Path;
};

}  // namespace testing_support
