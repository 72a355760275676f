/*
 * Puts given bytes on disk and passes their size on to the viewer's text buffer.
 */
#include "tests/support/scratch_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "viewer/text_buffer.h"

namespace testing_support {

ScratchFile::ScratchFile(std::string_view bytes)
{
    if (Directory.empty()) return;
    Path = Directory + "/TEXT.TXT";
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before it is opened and measured below.
    std::ofstream(Path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(platform::OpenFile(Path, Handle), 0);
    EXPECT_EQ(platform::FileSize(Handle, Size), 0);
}

ScratchFile::~ScratchFile()
{
    if (Handle != 0) platform::CloseFile(Handle);
}

void ReadThroughTextBuffer(const ScratchFile& file)
{
    viewer::TextFileSize = file.Size;
    viewer::AllocTextBuffer();
}

}  // namespace testing_support
