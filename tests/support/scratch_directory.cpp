/*
 * Makes a uniquely named directory and removes its whole tree on destruction, ignoring removal
 * errors.
 */
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <system_error>

namespace testing_support {

ScratchDirectory::ScratchDirectory(std::string_view prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory from " << pattern;
        return;
    }
    // mkdtemp has replaced the trailing X's in place, so pattern now holds the real name.
    Path = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
}

}  // namespace testing_support
