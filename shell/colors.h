#pragma once
// The colour scheme: every attribute the shell draws is one foreground variable plus
// one background variable, or one of the element attributes.

#include <cstdint>

namespace shell {

extern uint8_t Black, Red, LightGray, DarkGray, LightBlue, LightGreen, LightCyan, Yellow, White;
extern uint8_t BlackBg, BlueBg, GreenBg, RedBg, LightGrayBg;
extern uint8_t AlertAttr, HotLineAttr, HotKeyAttr;

void InitColors();

}  // namespace shell
