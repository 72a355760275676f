#pragma once
// A folder of its own with the game disk's instruction file, as the start script runs
// the shell in; removed with everything in it when the record goes.

#include <filesystem>

namespace e2e {

struct DiskCopy {
    DiskCopy();
    ~DiskCopy();
    DiskCopy(const DiskCopy&) = delete;
    DiskCopy& operator=(const DiskCopy&) = delete;

    std::filesystem::path Path;  // empty when the folder could not be made
};

}  // namespace e2e
