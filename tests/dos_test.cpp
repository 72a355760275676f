/*
 * Checks the DOS-style file calls against real files on the host. The fixture works in a scratch
 * folder, so bare DOS names resolve there, and returns to the previous folder afterwards. Calls
 * return 0 or a DOS error code and hand results back through reference parameters; the handle from
 * OpenFile serves the later calls.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Boot();
        Previous = fs::current_path();
        fs::current_path(Dir);
    }
    // Leaves the folder while Scratch still exists, since members are destroyed only after
    // TearDown.
    void TearDown() override { fs::current_path(Previous); }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test opens it.
    void Write(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

    testing_support::ScratchDirectory Scratch{"vrshell-dos"};
    // Dir is initialised from Scratch, so it must stay declared after it.
    fs::path Dir = Scratch.Path, Previous;
};

TEST_F(DosFiles, FindsADosNameWhateverTheCaseOnDisk)
{
    Write("instruct.txt", "hello");
    FileHandle handle = 0;
    ASSERT_EQ(OpenFile("INSTRUCT.TXT", handle), 0);
    int64_t size = -1;
    EXPECT_EQ(FileSize(handle, size), 0);
    EXPECT_EQ(size, 5);
    char buffer[8] = {};
    uint16_t got = 0;
    // Asking for 8 bytes of a 5-byte file is no error; got tells how many came.
    EXPECT_EQ(ReadFile(handle, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), "hello");
    EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(DosFiles, RefusesWhatIsNoReadableRegularFile)
{
    fs::create_directory("INSTRUCT.TXT");
    // A plain blocking open of a FIFO waits for a writer, so an OpenFile that did this would hang
    // the test.
    mkfifo("PIPE.TXT", 0600);
    FileHandle handle = 0;
    EXPECT_EQ(OpenFile("MISSING.TXT", handle), ErrorFileNotFound);
    EXPECT_EQ(OpenFile("INSTRUCT.TXT", handle), ErrorAccessDenied);
    EXPECT_EQ(OpenFile("PIPE.TXT", handle), ErrorAccessDenied);
    EXPECT_EQ(OpenFile("/nonexistent-folder/INSTRUCT.TXT", handle), ErrorFileNotFound);
}

TEST_F(DosFiles, OpensAReadOnlyFile)
{
    Write("CD.TXT", "on a CD");
    // An open that also asked for write access would fail here, unless run as root.
    chmod("CD.TXT", 0444);
    FileHandle handle = 0;
    EXPECT_EQ(OpenFile("CD.TXT", handle), 0);
    CloseFile(handle);
}

TEST_F(DosFiles, AFileWithoutReadPermissionIsRefused)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Write("SECRET.TXT", "x");
    chmod("SECRET.TXT", 0000);
    FileHandle handle = 0;
    EXPECT_EQ(OpenFile("SECRET.TXT", handle), ErrorAccessDenied);
}

TEST_F(DosFiles, TwoHandlesOnOneFileKeepTheirOwnPositions)
{
    Write("A.TXT", "0123456789");
    FileHandle first = 0, second = 0;
    ASSERT_EQ(OpenFile("A.TXT", first), 0);
    ASSERT_EQ(OpenFile("A.TXT", second), 0);
    EXPECT_NE(first, second);
    // Only the first handle moves: the second still reads '0', the first reads '7' and then stands
    // at 8.
    EXPECT_EQ(SeekFile(first, 7), 0);
    char c = 0;
    uint16_t got = 0;
    ReadFile(second, &c, 1, got);
    EXPECT_EQ(c, '0');
    ReadFile(first, &c, 1, got);
    EXPECT_EQ(c, '7');
    int64_t position = 0;
    FilePosition(first, position);
    EXPECT_EQ(position, 8);
}

TEST_F(DosFiles, PositionsPastTwoGibibytes)
{
    int fd = open("BIG.TXT", O_CREAT | O_WRONLY, 0644);
    // 3,221,225,489 does not fit a signed 32-bit position. Only three bytes are written; the rest
    // is a hole.
    const int64_t at = (int64_t{3} << 30) + 17;
    bool sparse = fd >= 0 && pwrite(fd, "END", 3, at) == 3;
    if (fd >= 0) close(fd);
    if (!sparse) GTEST_SKIP() << "the file system refuses a sparse 3 GiB file";
    FileHandle handle = 0;
    ASSERT_EQ(OpenFile("BIG.TXT", handle), 0);
    int64_t size = 0;
    FileSize(handle, size);
    EXPECT_EQ(size, at + 3);
    EXPECT_EQ(SeekFile(handle, at), 0);
    char buffer[8] = {};
    uint16_t got = 0;
    ReadFile(handle, buffer, sizeof buffer, got);
    EXPECT_EQ(std::string(buffer, got), "END");
}

TEST_F(DosFiles, BadHandlesAreRefused)
{
    int64_t value = 0;
    uint16_t got = 0;
    char c;
    EXPECT_EQ(FileSize(200, value), ErrorInvalidHandle);
    // 2 is the number of standard error, which must not be reachable as a file handle.
    EXPECT_EQ(ReadFile(2, &c, 1, got), ErrorInvalidHandle);
    EXPECT_EQ(CloseFile(200), ErrorInvalidHandle);
}

}  // namespace
