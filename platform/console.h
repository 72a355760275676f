#pragma once
// The console text driver: a text window with its own cursor coordinates, a text
// attribute, text output with scrolling, one-line insert and delete, the key-waiting
// test, the speaker and a millisecond delay. It works on the emulated screen memory
// through the video BIOS.

#include <cstdint>
#include <string_view>

namespace platform {

// Sets 80 x 25 colour text when the video mode is no text mode; the window becomes
// the whole screen and the attribute the one found at the cursor, without blink.
void InitConsole();

// 1-based screen columns x1..x2 and rows y1..y2; an invalid rectangle is ignored.
// The cursor goes to the window's top-left cell.
void SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

// Cursor position relative to the window's top-left cell (1, 1).
uint8_t WhereX();
uint8_t WhereY();
void GotoXY(uint8_t x, uint8_t y);  // ignored outside the window

void TextColor(uint8_t foreground);       // 0-15, bits 0-3 of the attribute
void TextBackground(uint8_t background);  // 0-7, bits 4-6
uint8_t TextAttr();

// Characters at the cursor in the text attribute; '\n' is a line end, which on the
// window's bottom row scrolls the window up by one row.
void WriteText(std::string_view text);

void InsertLine();
void DeleteLine();

bool KeyPressed();

void Tone(uint32_t hertz);
void Silence();
void Delay(uint32_t milliseconds);

}  // namespace platform
