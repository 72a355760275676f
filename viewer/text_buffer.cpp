#include "viewer/text_buffer.h"

#include <algorithm>

namespace viewer {

uint8_t* TextBuffer;
int32_t BufferSize;
int64_t WindowStart;
int64_t TextFileSize;

int32_t BufferSizeFor(uint32_t largestFreeBlock)
{
    constexpr uint32_t SmallestBuffer = 256, LargestBuffer = 32767;
    return static_cast<int32_t>(std::clamp(largestFreeBlock / 2, SmallestBuffer, LargestBuffer));
}

void AllocTextBuffer()
{
    if (TextBuffer != nullptr) return;
    BufferSize = BufferSizeFor(platform::LargestFreeBlock());
    // Zeroed, so that bytes a short read never delivered are still defined.
    TextBuffer = new uint8_t[static_cast<size_t>(BufferSize)]();
    WindowStart = EmptyWindow;
}

void FreeTextBuffer()
{
    if (TextBuffer == nullptr) return;
    delete[] TextBuffer;
    TextBuffer = nullptr;
}

void LoadWindow(platform::FileHandle file, int64_t lo, int64_t hi, int64_t start)
{
    // Held to the file's extent, so that a position past a size that has since
    // changed cannot slip through the test below with an index beyond the buffer.
    lo = std::clamp<int64_t>(lo, 0, TextFileSize);
    hi = std::clamp(hi, lo, TextFileSize);
    if (WindowStart <= lo && hi < WindowStart + BufferSize) return;

    // Whatever start the reader chose, the refilled window covers its range.
    start = std::min(std::max(start, hi - BufferSize + 1), lo);
    start = std::max<int64_t>(start, 0);
    int64_t current = -1;
    if (platform::FilePosition(file, current) != 0 || current != start) platform::SeekFile(file, start);
    uint16_t got = 0;
    platform::ReadFile(file, TextBuffer, static_cast<uint16_t>(BufferSize), got);
    WindowStart = start;
    // The file is shorter than its size said (cut since, or a read that failed): the
    // buffer beyond what came holds bytes of an earlier read, which must not be shown.
    if (got < BufferSize) TextFileSize = std::min<int64_t>(TextFileSize, start + got);
}

void DiscardWindow() { WindowStart = EmptyWindow; }

}  // namespace viewer
