/*
 * Gives the palette its values: foregrounds fill the low four bits of an attribute and backgrounds
 * the bits from 4 up, so a sum such as Yellow + BlueBg, 0x1E, mixes neither.
 */
#include "screen/colors.h"

namespace screen {

uint8_t Black, Red, LightGray, DarkGray, LightBlue, LightGreen, LightCyan, Yellow, White;
uint8_t BlackBg, BlueBg, GreenBg, RedBg, LightGrayBg;
uint8_t AlertAttr, HotLineAttr, HotKeyAttr;

void InitColors()
{
    Black = 0x00;
    Red = 0x04;
    LightGray = 0x07;
    DarkGray = 0x08;
    LightBlue = 0x09;
    LightGreen = 0x0A;
    LightCyan = 0x0B;
    Yellow = 0x0E;
    White = 0x0F;

    BlackBg = 0x00;
    BlueBg = 0x10;
    GreenBg = 0x20;
    RedBg = 0x40;
    LightGrayBg = 0x70;

    // Equal to White + RedBg.
    AlertAttr = 0x4F;
    HotLineAttr = 0x0C;
    HotKeyAttr = 0x0E;
}

}  // namespace screen
