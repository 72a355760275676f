#include "platform/memory.h"

#include <algorithm>

namespace platform {

// Page-aligned, so that the pages of the image that nothing writes to stay out of
// memory: the shell touches the vectors, the BIOS data area and a screen, a few
// kilobytes of the megabyte.
constexpr uint32_t PageSize = 4096;
alignas(PageSize) uint8_t Memory[MemorySize];

void ClearMemory()
{
    // Only pages that hold something are written: reading one that was never written
    // shows the system's shared page of zeros and takes no memory.
    for (uint8_t* page = Memory; page != Memory + MemorySize; page += PageSize)
        if (std::any_of(page, page + PageSize, [](uint8_t b) { return b != 0; })) std::fill(page, page + PageSize, 0);
}

uint32_t Linear(uint16_t segment, uint16_t offset) { return ((uint32_t{segment} << 4) + offset) & (MemorySize - 1); }

uint8_t* MemoryAt(uint16_t segment, uint16_t offset) { return &Memory[Linear(segment, offset)]; }

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return Memory[Linear(segment, offset)]; }

uint16_t PeekWord(uint16_t segment, uint16_t offset)
{
    return static_cast<uint16_t>(PeekByte(segment, offset) | PeekByte(segment, offset + 1) << 8);
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { Memory[Linear(segment, offset)] = value; }

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value)
{
    PokeByte(segment, offset, static_cast<uint8_t>(value));
    PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace platform
