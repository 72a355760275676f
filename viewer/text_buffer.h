#pragma once
// The one bounded buffer through which the viewer and printing read their file: a
// window of contiguous file bytes that follows the reader forwards and backwards.

#include <cstdint>

#include "platform/dos.h"

namespace viewer {

extern uint8_t* TextBuffer;  // null when no buffer exists
extern int32_t BufferSize;   // 256 to 32767
extern int64_t WindowStart;  // file position of TextBuffer[0]; EmptyWindow when nothing is loaded
extern int64_t TextFileSize;

constexpr int64_t EmptyWindow = -65535;

// Half the largest free block, but at least 256 bytes and at most 32767 (one read of
// a 16-bit count fills it).
int32_t BufferSizeFor(uint32_t largestFreeBlock);
void AllocTextBuffer();
void FreeTextBuffer();
// Every position from lo to hi below TextFileSize is in the buffer afterwards; when it
// was not, the buffer is refilled from start on (moved only as far as the range needs).
// A refill that gets fewer bytes than it asked for ends the text with the last byte
// read: TextFileSize is lowered to it, never raised.
void LoadWindow(platform::FileHandle file, int64_t lo, int64_t hi, int64_t start);
// The bytes held no longer stand for the file (another handle, or a file that changed):
// the next request reads.
void DiscardWindow();

}  // namespace viewer
