#pragma once
// A file of given bytes in a directory of its own, opened through DOS as the viewer
// and printing open theirs; closed and removed again with the record.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "tests/support/scratch_directory.h"

namespace testing_support {

struct ScratchFile {
    explicit ScratchFile(std::string_view bytes);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    ScratchDirectory Scratch;
    std::string Directory = Scratch.Path.string();
    std::string Path;
    platform::FileHandle Handle = 0;
    int64_t Size = 0;
};

// Opens the file for the viewer's readers: TextFileSize from its size and a text buffer.
void ReadThroughTextBuffer(const ScratchFile& file);

}  // namespace testing_support
