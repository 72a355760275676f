/*
 * Takes at most one key from the keyboard BIOS without blocking, by reading only after a check has
 * shown that a key waits.
 */
#include "input/keyboard.h"

#include "input/events.h"
#include "platform/bios.h"

namespace input {

namespace {

constexpr uint8_t CtrlAndAlt = platform::CtrlFlag | platform::AltFlag;

platform::Registers CallKeyboard(uint8_t function)
{
    platform::Registers r{};
    r.AH = function;
    platform::Interrupt(platform::KeyboardInterrupt, r);
    return r;
}

}  // namespace

uint16_t PollKey()
{
    if (CallKeyboard(platform::KeyboardKeyWaiting).Flags & platform::ZeroFlag) return 0;
    uint16_t code = CallKeyboard(platform::KeyboardReadKey).AX;
    // Asked last, because reading the key is what stores its flags.
    if ((CallKeyboard(platform::KeyboardShiftFlags).AL & CtrlAndAlt) == CtrlAndAlt) code |= CtrlAltBit;
    return code;
}

}  // namespace input
