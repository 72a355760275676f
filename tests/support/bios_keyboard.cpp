/*
 * Plays the shell's part at the keyboard for a test: one delivery from the host, then the waiting
 * keys taken out through the BIOS interrupt.
 */
#include "tests/support/bios_keyboard.h"

#include "platform/bios.h"
#include "platform/input_queue.h"

namespace testing_support {

bool DeliverInputOnce()
{
    bool handedOver = false;
    return platform::DeliverInput(handedOver);
}

std::vector<uint16_t> KeysInTheBiosBuffer()
{
    std::vector<uint16_t> keys;
    // Emptiness is tested before each read, because a BIOS key read waits when the buffer holds
    // nothing.
    while (!platform::KeyBufferEmpty()) {
        platform::Registers r{};
        r.AH = platform::KeyboardReadKey;
        platform::Interrupt(platform::KeyboardInterrupt, r);
        keys.push_back(r.AX);
    }
    return keys;
}

}  // namespace testing_support
