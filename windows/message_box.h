#pragma once
// One or two lines in a red, double-framed box across the middle of the screen; the
// cells under it and the console cursor come back when it goes away.

#include <cstdint>
#include <string_view>

namespace windows {

constexpr uint8_t BoxRestore = 0;
constexpr uint8_t BoxPleaseWait = 1;
constexpr uint8_t BoxAlert = 2;
constexpr uint8_t BoxAbortable = 4;
constexpr uint8_t BoxNotice = 5;
constexpr uint8_t BoxQuestion = 7;

void MessageBox(std::string_view line1, std::string_view line2, uint8_t kind);
void FlushKeyboard();

}  // namespace windows
