#include "input/keyboard.h"

#include "input/events.h"
#include "platform/bios.h"

namespace input {

namespace {

constexpr uint8_t KeyboardInterrupt = 0x16;
constexpr uint8_t CtrlAndAlt = platform::CtrlFlag | platform::AltFlag;

platform::Registers CallKeyboard(uint8_t function)
{
    platform::Registers r{};
    r.AH = function;
    platform::Interrupt(KeyboardInterrupt, r);
    return r;
}

}  // namespace

uint16_t PollKey()
{
    if (CallKeyboard(0x01).Flags & platform::ZeroFlag) return 0;
    uint16_t code = CallKeyboard(0x00).AX;
    if ((CallKeyboard(0x02).AL & CtrlAndAlt) == CtrlAndAlt) code |= CtrlAltBit;
    return code;
}

}  // namespace input
