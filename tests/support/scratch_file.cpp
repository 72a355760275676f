#include "tests/support/scratch_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "viewer/text_buffer.h"

namespace testing_support {

ScratchFile::ScratchFile(std::string_view bytes)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vrshell-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory";
        return;
    }
    Directory = pattern;
    Path = Directory + "/TEXT.TXT";
    std::ofstream(Path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(platform::OpenFile(Path, Handle), 0);
    EXPECT_EQ(platform::FileSize(Handle, Size), 0);
}

ScratchFile::~ScratchFile()
{
    if (Handle != 0) platform::CloseFile(Handle);
    if (!Directory.empty()) std::filesystem::remove_all(Directory);
}

void ReadThroughTextBuffer(const ScratchFile& file)
{
    viewer::TextFileSize = file.Size;
    viewer::AllocTextBuffer();
}

}  // namespace testing_support
