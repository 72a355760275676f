#include "platform/memory.h"

namespace platform {

uint8_t Memory[MemorySize];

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
