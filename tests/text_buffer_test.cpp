/*
 * Checks the single text buffer through which a file is read a window at a time. LoadWindow takes
 * the first and last position needed and a proposed start for a refill; the tests look at the
 * globals it leaves behind (TextBuffer, WindowStart, BufferSize, TextFileSize) and at the DOS call
 * counters, which show whether it went to the file. The usual order is to set the buffer up with
 * ReadThroughTextBuffer, then load, then compare bytes at TextBuffer[p - WindowStart]. Because
 * this state is global, the fixture boots the headless host before each test and frees the buffer
 * after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "tests/support/scratch_file.h"
#include "viewer/text_buffer.h"

namespace {

using namespace viewer;
using testing_support::ReadThroughTextBuffer;
using testing_support::ScratchFile;

// Every byte tells its position, so a byte in the wrong place shows.
std::string NumberedBytes(size_t size)
{
    std::string bytes(size, '\0');
    // p * 7 alone would repeat every 256 bytes and hide a shift by that distance. The p / 251 term
    // breaks the pattern: position 0 holds 0, but position 256 holds 1.
    for (size_t p = 0; p < size; ++p) bytes[p] = static_cast<char>((p * 7 + p / 251) & 0xFF);
    return bytes;
}

struct DosCallCount {
    uint32_t Seeks, Reads;
};

// The counters only run on, so a test copies them first and passes the copy here to get the calls
// made in between.
DosCallCount CallsSince(const platform::DosCounters& before)
{
    return {platform::DosCalls.Seeks - before.Seeks, platform::DosCalls.Reads - before.Reads};
}

class TextBufferTest : public ::testing::Test {
protected:
    void SetUp() override { platform::headless::Boot(); }
    // Without this, the next test would start with this one's buffer and window, and a request
    // might be answered without any read.
    void TearDown() override { FreeTextBuffer(); }
};

// Half is rounded down and then held within the limits: 600 gives 300, 513 gives 256, and with
// nothing free the answer is still 256. From 65534 upwards it stays at 32767, the largest positive
// 16-bit number.
TEST(BufferSize, IsHalfTheLargestFreeBlockBetween256And32767)
{
    struct Case {
        uint32_t Free;
        int32_t Size;
    };
    const Case cases[] = {{0, 256},       {255, 256},     {512, 256},     {513, 256},      {600, 300},
                          {65534, 32767}, {65535, 32767}, {65536, 32767}, {655360, 32767}, {UINT32_MAX, 32767}};
    for (const Case& c : cases) EXPECT_EQ(BufferSizeFor(c.Free), c.Size) << c.Free << " bytes free";
}

TEST_F(TextBufferTest, AllocationSizesFromTheLargestFreeBlockAndEmptiesTheWindow)
{
    AllocTextBuffer();
    ASSERT_NE(TextBuffer, nullptr);
    // The free block is asked for after the allocation, so this holds only as long as taking the
    // buffer does not change the size worked out from it.
    EXPECT_EQ(BufferSize, BufferSizeFor(platform::LargestFreeBlock()));
    EXPECT_EQ(WindowStart, EmptyWindow);
}

TEST_F(TextBufferTest, SecondAllocationKeepsBufferSizeAndWindow)
{
    ScratchFile file(NumberedBytes(50000));
    ReadThroughTextBuffer(file);
    // The window is put somewhere in the middle of the file, so that a reset to the start or to
    // the empty state would show.
    LoadWindow(file.Handle, 20000, 20008, 20000 - BufferSize / 4);
    uint8_t* buffer = TextBuffer;
    int32_t size = BufferSize;
    int64_t start = WindowStart;

    // Allocating when there is a buffer must do nothing: a new buffer would lose the text already
    // read and leave old pointers dangling.
    AllocTextBuffer();
    EXPECT_EQ(TextBuffer, buffer);
    EXPECT_EQ(BufferSize, size);
    EXPECT_EQ(WindowStart, start);
}

TEST_F(TextBufferTest, FreeReleasesOnceAndANewBufferStartsEmpty)
{
    // Freeing is allowed at any time, also twice in a row. The pointer becomes null after each
    // call, which is what keeps the second one from releasing the memory again.
    FreeTextBuffer();
    EXPECT_EQ(TextBuffer, nullptr);
    ScratchFile file("abc");
    ReadThroughTextBuffer(file);
    LoadWindow(file.Handle, 0, 32, 0);
    FreeTextBuffer();
    EXPECT_EQ(TextBuffer, nullptr);
    FreeTextBuffer();
    EXPECT_EQ(TextBuffer, nullptr);
    AllocTextBuffer();
    // The old window began at 0. If that had survived, the new buffer's unread contents would pass
    // for the start of the file.
    EXPECT_EQ(WindowStart, EmptyWindow);
}

TEST_F(TextBufferTest, EmptyFileReadsOnceAndThenServesPositionZero)
{
    ScratchFile file("");
    ReadThroughTextBuffer(file);
    platform::DosCounters before = platform::DosCalls;
    // The proposed start is negative and is raised to 0. The read delivers nothing, yet the window
    // counts as loaded from then on.
    LoadWindow(file.Handle, 0, 32, -BufferSize / 4);
    EXPECT_EQ(WindowStart, 0);
    EXPECT_EQ(CallsSince(before).Reads, 1u);

    before = platform::DosCalls;
    // Neither request can be met with bytes, but the window already reaches the end of the file,
    // so reading again would gain nothing.
    LoadWindow(file.Handle, 0, 8, -BufferSize / 4);
    LoadWindow(file.Handle, -5, 0, -BufferSize / 2);
    EXPECT_EQ(CallsSince(before).Reads, 0u);
    EXPECT_EQ(CallsSince(before).Seeks, 0u);
}

TEST_F(TextBufferTest, RequestInsideTheWindowTouchesNoFile)
{
    ScratchFile file(NumberedBytes(100000));
    ReadThroughTextBuffer(file);
    LoadWindow(file.Handle, 40000, 40008, 40000 - BufferSize / 4);
    // The last position a window holds is one less than its start plus its size. Hi is inclusive,
    // so a request may end exactly there.
    const int64_t first = WindowStart, last = WindowStart + BufferSize - 1;
    struct Range {
        int64_t Lo, Hi;
    };
    const Range inside[] = {{first, first}, {first, first + 32}, {last - 5, last},
                            {last, last},   {40000, 40032},      {first + 100, last - 100}};
    platform::DosCounters before = platform::DosCalls;
    // The proposed start of 0 differs from the window's own, so a needless refill would also move
    // WindowStart.
    for (const Range& r : inside) LoadWindow(file.Handle, r.Lo, r.Hi, 0);
    EXPECT_EQ(CallsSince(before).Seeks, 0u);
    EXPECT_EQ(CallsSince(before).Reads, 0u);
    EXPECT_EQ(WindowStart, first);
}

TEST_F(TextBufferTest, ForwardRefillPutsThePositionAQuarterIn)
{
    std::string bytes = NumberedBytes(100000);
    ScratchFile file(bytes);
    ReadThroughTextBuffer(file);
    const int64_t p = 60000;
    // With the largest buffer of 32767 bytes the window starts at 60000 - 8191 = 51809 and ends
    // before 84576, well inside the file, so every byte in the buffer can be compared.
    LoadWindow(file.Handle, p, p + 8, p - BufferSize / 4);
    EXPECT_EQ(WindowStart, p - BufferSize / 4);
    for (int64_t q = WindowStart; q < WindowStart + BufferSize; ++q)
        ASSERT_EQ(TextBuffer[q - WindowStart], static_cast<uint8_t>(bytes[static_cast<size_t>(q)])) << q;
}

TEST_F(TextBufferTest, BackwardRequestAtTheWindowsEndRefillsWithThePositionInTheMiddle)
{
    std::string bytes = NumberedBytes(100000);
    ScratchFile file(bytes);
    ReadThroughTextBuffer(file);
    LoadWindow(file.Handle, 1000, 1000, 1000);
    // The first position that the window does not hold. The request from p - 5 to p is therefore
    // held except for its last byte, and that one byte must be enough to cause a refill.
    const int64_t p = WindowStart + BufferSize;

    platform::DosCounters before = platform::DosCalls;
    LoadWindow(file.Handle, p - 5, p, p - BufferSize / 2);
    EXPECT_EQ(CallsSince(before).Reads, 1u);
    // Going backwards, the position lands in the middle, which leaves text on both sides of it;
    // the forward requests above ask for a quarter.
    EXPECT_EQ(WindowStart, p - BufferSize / 2);
    EXPECT_EQ(TextBuffer[p - WindowStart], static_cast<uint8_t>(bytes[static_cast<size_t>(p)]));
}

TEST_F(TextBufferTest, RefillStartBelowZeroReadsFromZero)
{
    std::string bytes = NumberedBytes(100000);
    ScratchFile file(bytes);
    ReadThroughTextBuffer(file);
    struct Request {
        int64_t Lo, Hi, Start;
    };
    // With a buffer of 32767 bytes the starts are 100 - 8191 = -8091, 100 - 16383 = -16283 and
    // -16383. All of them must become 0, or the index p - WindowStart would no longer match the
    // bytes read.
    const Request requests[] = {
        {100, 108, 100 - BufferSize / 4}, {95, 100, 100 - BufferSize / 2}, {-5, 0, -BufferSize / 2}};
    for (const Request& r : requests) {
        // Each request starts from an empty window; otherwise the first one's window would answer
        // the other two without a refill.
        FreeTextBuffer();
        AllocTextBuffer();
        LoadWindow(file.Handle, r.Lo, r.Hi, r.Start);
        EXPECT_EQ(WindowStart, 0);
        EXPECT_EQ(TextBuffer[0], static_cast<uint8_t>(bytes[0]));
        EXPECT_EQ(TextBuffer[100], static_cast<uint8_t>(bytes[100]));
    }
}

TEST_F(TextBufferTest, RequestPastTheEndIsSatisfiedByAWindowReachingTheEnd)
{
    ScratchFile file(NumberedBytes(40000));
    ReadThroughTextBuffer(file);
    // The window ends two bytes past the end of the file; the read delivered less.
    const int64_t start = TextFileSize + 2 - BufferSize;
    LoadWindow(file.Handle, start, start, start);
    ASSERT_EQ(WindowStart, start);

    platform::DosCounters before = platform::DosCalls;
    // The upper ends lie 3 and 32 bytes past the end of the text, beyond what the window covers.
    // They count as met because the window reaches the end; otherwise each request near the end of
    // a file would read it again.
    LoadWindow(file.Handle, TextFileSize - 5, TextFileSize + 3, TextFileSize - 5 - BufferSize / 4);
    LoadWindow(file.Handle, TextFileSize, TextFileSize + 32, TextFileSize - BufferSize / 4);
    EXPECT_EQ(CallsSince(before).Reads, 0u);
    EXPECT_EQ(WindowStart, start);
}

TEST_F(TextBufferTest, ForwardRefillFromWhereTheLastReadEndedDoesNotSeek)
{
    ScratchFile file(NumberedBytes(100000));
    ReadThroughTextBuffer(file);
    LoadWindow(file.Handle, 0, 32, 0);
    // The file's own position stands here after the first read, so a refill starting at this point
    // can read straight on.
    const int64_t next = WindowStart + BufferSize;

    platform::DosCounters before = platform::DosCalls;
    LoadWindow(file.Handle, next, next + 8, next);
    EXPECT_EQ(CallsSince(before).Seeks, 0u);
    EXPECT_EQ(CallsSince(before).Reads, 1u);

    before = platform::DosCalls;
    // Going back to 0 does need a seek, which shows that the position is followed and that seeking
    // is not simply left out.
    LoadWindow(file.Handle, 5, 13, 0);
    EXPECT_EQ(CallsSince(before).Seeks, 1u);
    EXPECT_EQ(WindowStart, 0);
}

// The file is cut (or grows) after its size was taken. A refill that gets fewer bytes than it
// asked for ends the text with its last byte, so that what the buffer held before is
// never served as the file's; a refill that gets every byte leaves the end alone.
TEST_F(TextBufferTest, AShortRefillEndsTheTextWithItsLastByte)
{
    struct Case {
        const char* Name;
        int64_t CutTo;    // the file's size after the cut
        int64_t Lo;       // the forward request after it
        int64_t TextEnd;  // TextFileSize afterwards, from the refill's start
    };
    const int64_t quarter = BufferSizeFor(platform::LargestFreeBlock()) / 4;
    // With a quarter of 8191 the refill starts at 26809. A cut at 30000 leaves it 3191 bytes, so
    // the text ends at 30000. A cut to 0 leaves it none, so the text ends at the refill's own
    // start. A file grown to 80000 fills the whole buffer, and the end stays at the 50000 taken
    // earlier.
    const Case cases[] = {
        {"CutInsideTheRefill", 30000, 35000, 30000},
        {"CutBeforeTheRefill", 0, 35000, 35000 - quarter},
        {"GrownMeanwhile", 80000, 35000, 50000},
    };
    for (const Case& c : cases) {
        std::string bytes = NumberedBytes(50000);
        ScratchFile file(bytes);
        ReadThroughTextBuffer(file);
        // This window ends before 35000 at any buffer size, so the request after the change has to
        // go to the file.
        LoadWindow(file.Handle, 0, 32, 0);
        // The size changes through the path while the handle stays open, so TextFileSize still has
        // the old value when the next refill begins.
        std::filesystem::resize_file(file.Path, static_cast<uintmax_t>(c.CutTo));
        LoadWindow(file.Handle, c.Lo, c.Lo + 8, c.Lo - quarter);
        EXPECT_EQ(TextFileSize, c.TextEnd) << c.Name;
        for (int64_t p = std::max(WindowStart, c.Lo - 100); p < TextFileSize; ++p)
            ASSERT_EQ(TextBuffer[p - WindowStart], static_cast<uint8_t>(bytes[static_cast<size_t>(p)])) << c.Name << p;
        // A request behind the window refills again and finds the file as it is.
        LoadWindow(file.Handle, 10, 18, 10 - quarter);
        // After the cut to 0, this second refill starts at 0 and gets nothing, which brings the
        // end down from 26809 to 0. The grown file keeps its 50000, since a full read never raises
        // the end.
        EXPECT_EQ(TextFileSize, std::min(c.CutTo, c.TextEnd)) << c.Name;
        FreeTextBuffer();
    }
}

// Whatever the request (negative, past the end, a start that would not cover it, an
// end of text that moved since the window was filled), the positions asked for below
// the end are held, with their bytes, inside the buffer.
TEST_F(TextBufferTest, EveryRequestedPositionIsHeldInsideTheBuffer)
{
    std::string bytes = NumberedBytes(90000);
    ScratchFile file(bytes);
    ReadThroughTextBuffer(file);
    // The fixed seed gives the generator the same sequence on every run, so a failure can be
    // repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int64_t> position(-200, 90200);
    std::uniform_int_distribution<int64_t> width(0, 32);
    // The proposed start may be up to three buffers away from the request, so it often would not
    // cover it and has to be corrected.
    std::uniform_int_distribution<int64_t> offset(-3 * BufferSize, 3 * BufferSize);
    std::uniform_int_distribution<int64_t> size(0, 90000);
    for (int n = 0; n < 3000; ++n) {
        // Every hundredth round the end of the text moves under a window that was filled for
        // another end. It never goes past the file's 90000 bytes, so there is always a real byte
        // to compare with.
        if (n % 100 == 99) TextFileSize = size(random);
        int64_t lo = position(random), hi = lo + width(random), start = lo + offset(random);
        LoadWindow(file.Handle, lo, hi, start);
        // Positions below 0 or at and past the end have no byte to check. TextFileSize is read
        // again in each step and after LoadWindow, which may itself have lowered it.
        for (int64_t p = std::max<int64_t>(lo, 0); p <= hi && p < TextFileSize; ++p) {
            // The two range checks come before the comparison and stop the test on failure, so the
            // buffer is never indexed outside its bounds.
            ASSERT_GE(p - WindowStart, 0) << lo << ".." << hi << " from " << start;
            ASSERT_LT(p - WindowStart, BufferSize) << lo << ".." << hi << " from " << start;
            ASSERT_EQ(TextBuffer[p - WindowStart], static_cast<uint8_t>(bytes[static_cast<size_t>(p)]));
        }
    }
}

}  // namespace
