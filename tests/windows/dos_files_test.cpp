// The DOS file services on Windows: DOS names in any case, only regular files, read
// only, and positions beyond 2 GiB.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/headless/headless_host.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Boot();
        Previous = fs::current_path();
        Dir = fs::temp_directory_path() / ("vrshell-dos-" + std::to_string(GetCurrentProcessId()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        fs::current_path(Dir);
    }
    void TearDown() override
    {
        CloseAllFiles();
        fs::current_path(Previous);
        fs::remove_all(Dir);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    std::string ReadAll(FileHandle handle)
    {
        char buffer[64] = {};
        uint16_t got = 0;
        EXPECT_EQ(ReadFile(handle, buffer, sizeof buffer, got), 0);
        return std::string(buffer, got);
    }

    fs::path Dir, Previous;
};

TEST_F(DosFiles, FindsADosNameWhateverTheCaseOnDisk)
{
    Write("instruct.txt", "hello");
    FileHandle handle = 0;
    ASSERT_EQ(OpenFile("INSTRUCT.TXT", handle), 0);
    int64_t size = -1;
    EXPECT_EQ(FileSize(handle, size), 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(ReadAll(handle), "hello");
    EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(DosFiles, RefusesWhatIsNoRegularFile)
{
    fs::create_directory("FOLDER.TXT");
    FileHandle handle = 0;
    EXPECT_EQ(OpenFile("MISSING.TXT", handle), ErrorFileNotFound);
    EXPECT_EQ(OpenFile("NO-SUCH-FOLDER\\INSTRUCT.TXT", handle), ErrorPathNotFound);
    EXPECT_EQ(OpenFile("FOLDER.TXT", handle), ErrorAccessDenied);
    // A device name is the device in every folder, not a file.
    EXPECT_EQ(OpenFile("NUL", handle), ErrorAccessDenied);
}

TEST_F(DosFiles, OpensAReadOnlyFileAndOneThatAnotherProgramWrites)
{
    Write("CD.TXT", "on a CD");
    ASSERT_TRUE(SetFileAttributesW(L"CD.TXT", FILE_ATTRIBUTE_READONLY));
    FileHandle handle = 0;
    EXPECT_EQ(OpenFile("CD.TXT", handle), 0);
    CloseFile(handle);
    SetFileAttributesW(L"CD.TXT", FILE_ATTRIBUTE_NORMAL);

    HANDLE writer = CreateFileW(L"LOG.TXT", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(writer, "abc", 3, &written, nullptr);
    EXPECT_EQ(OpenFile("LOG.TXT", handle), 0);
    EXPECT_EQ(ReadAll(handle), "abc");
    CloseFile(handle);
    CloseHandle(writer);
}

TEST_F(DosFiles, TwoHandlesOnOneFileKeepTheirOwnPositions)
{
    Write("A.TXT", "0123456789");
    FileHandle first = 0, second = 0;
    ASSERT_EQ(OpenFile("A.TXT", first), 0);
    ASSERT_EQ(OpenFile("a.txt", second), 0);
    EXPECT_NE(first, second);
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
    EXPECT_EQ(SeekFile(first, -1), ErrorReadFault);
}

TEST_F(DosFiles, PositionsPastFourGibibytes)
{
    const int64_t at = (int64_t{4} << 30) + 17;
    HANDLE file = CreateFileW(L"BIG.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER offset{};
    offset.QuadPart = at;
    DWORD written = 0;
    bool sparse = SetFilePointerEx(file, offset, nullptr, FILE_BEGIN) && ::WriteFile(file, "END", 3, &written, nullptr);
    CloseHandle(file);
    if (!sparse) GTEST_SKIP() << "the file system refuses a sparse file of 4 GiB";
    FileHandle handle = 0;
    ASSERT_EQ(OpenFile("BIG.TXT", handle), 0);
    int64_t size = 0;
    FileSize(handle, size);
    EXPECT_EQ(size, at + 3);
    EXPECT_EQ(SeekFile(handle, at - 2), 0);
    EXPECT_EQ(ReadAll(handle), std::string("\0\0END", 5));
    int64_t position = 0;
    FilePosition(handle, position);
    EXPECT_EQ(position, at + 3);
}

}  // namespace
