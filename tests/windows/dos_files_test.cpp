// The DOS file services on Windows, beside the shared tests of tests/dos_test.cpp:
// what Windows names differently (device names in every folder, missing folders),
// and files that are read-only or open in another program.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Boot();
        Previous = fs::current_path();
        fs::current_path(Scratch.Path);
    }
    // Windows removes no folder that holds an open file.
    void TearDown() override
    {
        CloseAllFiles();
        fs::current_path(Previous);
    }
    void Write(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
    std::string ReadAll(FileHandle handle)
    {
        char buffer[64] = {};
        uint16_t got = 0;
        EXPECT_EQ(ReadFile(handle, buffer, sizeof buffer, got), 0);
        return std::string(buffer, got);
    }

    testing_support::ScratchDirectory Scratch{"vrshell-windows-files"};
    fs::path Previous;
};

TEST_F(WindowsFiles, RefusesWhatIsNoRegularFile)
{
    fs::create_directory("FOLDER.TXT");
    FileHandle handle = 0;
    EXPECT_EQ(OpenFile("MISSING.TXT", handle), ErrorFileNotFound);
    EXPECT_EQ(OpenFile("NO-SUCH-FOLDER\\INSTRUCT.TXT", handle), ErrorPathNotFound);
    EXPECT_EQ(OpenFile("FOLDER.TXT", handle), ErrorAccessDenied);
    // A device name is the device in every folder, not a file.
    EXPECT_EQ(OpenFile("NUL", handle), ErrorAccessDenied);
}

TEST_F(WindowsFiles, OpensAReadOnlyFileAndOneThatAnotherProgramWrites)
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

}  // namespace
