#pragma once
// The colour scheme: every attribute the shell draws is one foreground variable plus
// one background variable, or one of the element attributes. It lives below every
// drawing module so that each of them can read it; start-up fills it once.

#include <cstdint>

namespace screen {

extern uint8_t Black, Red, LightGray, DarkGray, LightBlue, LightGreen, LightCyan, Yellow, White;
extern uint8_t BlackBg, BlueBg, GreenBg, RedBg, LightGrayBg;
extern uint8_t AlertAttr, HotLineAttr, HotKeyAttr;

void InitColors();

}  // namespace screen
