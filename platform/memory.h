#pragma once
// The first megabyte of the emulated PC: interrupt vector table, BIOS data area,
// text screen memory at B000h and B800h, and the BIOS's own bytes at F000h.

#include <cstdint>

namespace platform {

constexpr uint32_t MemorySize = 0x100000;
extern uint8_t Memory[MemorySize];

// BIOS data area, segment 0040h.
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t KeyboardFlagsOffset = 0x17;  // bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt
constexpr uint16_t KeyboardHeadOffset = 0x1A;
constexpr uint16_t KeyboardTailOffset = 0x1C;
constexpr uint16_t KeyboardBufferStart = 0x1E;
constexpr uint16_t KeyboardBufferEnd = 0x3E;  // one past the last word of the ring
constexpr uint16_t VideoModeOffset = 0x49;
constexpr uint16_t ColumnsOffset = 0x4A;
constexpr uint16_t CursorPositionOffset = 0x50;  // page 0: column byte, then row byte
constexpr uint16_t CursorEndLineOffset = 0x60;
constexpr uint16_t CursorStartLineOffset = 0x61;
constexpr uint16_t RowsOffset = 0x84;  // rows minus one

constexpr uint16_t MonoSegment = 0xB000;
constexpr uint16_t ColorSegment = 0xB800;
constexpr uint16_t BiosSegment = 0xF000;
constexpr uint16_t IretOffset = 0xFF53;         // a lone IRET, the vector of every unused interrupt
constexpr uint16_t MouseDriverOffset = 0xE000;  // entry of the emulated mouse driver
constexpr uint8_t IretOpcode = 0xCF;

// Every byte of the image zero again, without bringing into memory the pages that
// were never written.
void ClearMemory();

uint32_t Linear(uint16_t segment, uint16_t offset);
uint8_t* MemoryAt(uint16_t segment, uint16_t offset);
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

}  // namespace platform
