#include "windows/panels.h"

#include "screen/colors.h"
#include "screen/screen_write.h"

namespace windows {

namespace {

constexpr uint8_t LowerHalf = 0xDC, UpperHalf = 0xDF, LeftHalf = 0xDD, RightHalf = 0xDE;

void FillRows(int16_t first, int16_t last, uint8_t attr, uint8_t ch)
{
    screen::FillBox(static_cast<uint8_t>(first), 1, static_cast<uint8_t>(last - first + 1), screen::ScreenWidth, attr,
                    ch);
}

// Narrows to the byte that the screen operations take, as the panel arithmetic
// is done on signed 16-bit values.
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

void DrawDesktop()
{
    using namespace screen;
    const uint8_t field = LightGray + BlueBg;
    const uint8_t stripe = LightBlue + BlackBg;
    // The gaps between the stripes narrow towards the bottom: four, three, one row.
    FillRows(1, 10, field, ' ');
    FillRows(11, 11, stripe, LowerHalf);
    FillRows(12, 15, field, ' ');
    FillRows(16, 16, stripe, LowerHalf);
    FillRows(17, 19, field, ' ');
    FillRows(20, 20, stripe, LowerHalf);
    FillRows(21, 21, field, ' ');
    FillRows(22, 22, stripe, LowerHalf);
    FillRows(23, 24, field, ' ');
    FillRows(25, 25, LightGray + BlackBg, ' ');
}

void DrawPage()
{
    using namespace screen;
    FillRows(2, 2, Black + BlueBg, LowerHalf);
    FillRows(3, 3, White + LightGrayBg, UpperHalf);
    FillRows(23, 23, DarkGray + LightGrayBg, LowerHalf);
    FillRows(4, 22, Black + LightGrayBg, ' ');
}

void DrawPanel(int16_t row, int16_t col, int16_t height, int16_t width, int16_t depth)
{
    using namespace screen;
    const int16_t right = static_cast<int16_t>(col + width - 1);
    const int16_t bottom = static_cast<int16_t>(row + height - 1);
    const int16_t innerWidth = static_cast<int16_t>(width - 2);
    // The shade goes first: the panel covers all of it but an L-shaped strip, where
    // the old characters show through dark gray on black.
    screen::FillAttr(Byte(row + (depth + 1) / 2), Byte(col + depth), Byte(height), Byte(width), DarkGray + BlackBg);
    screen::FillBox(Byte(row), Byte(col), Byte(height), 1, White + BlackBg, RightHalf);
    screen::FillBox(Byte(row), Byte(right), Byte(height), 1, DarkGray + BlackBg, LeftHalf);
    screen::FillBox(Byte(row), Byte(col + 1), 1, Byte(innerWidth), White + LightGrayBg, UpperHalf);
    screen::FillBox(Byte(bottom), Byte(col + 1), 1, Byte(innerWidth), DarkGray + LightGrayBg, LowerHalf);
    screen::FillBox(Byte(row + 1), Byte(col + 1), Byte(height - 2), Byte(innerWidth), Black + LightGrayBg, ' ');
}

}  // namespace windows
