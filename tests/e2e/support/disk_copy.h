#pragma once
// A folder of its own with the files of the disk the program was built for, as the
// start script runs the shell in; removed with everything in it when the record goes.

#include <filesystem>

#include "tests/support/scratch_directory.h"

namespace e2e {

struct DiskCopy {
    DiskCopy();

    testing_support::ScratchDirectory Scratch{"vrshell-disk"};
    std::filesystem::path Path = Scratch.Path;  // empty when the folder could not be made
};

}  // namespace e2e
