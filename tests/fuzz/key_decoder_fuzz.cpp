// Fuzz target: the terminal's key decoder fed random bytes in random pieces, with the
// lone-Esc wait running out now and then, as a terminal and a slow line deliver them.
//
// Besides what the sanitizers catch, it stops on a decoder that holds on to more than
// the start of one sequence, that leaves the wait anything to decide once it ran out
// (a begun sequence is kept for its rest), or that does not decode a plain arrow key
// after the noise.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using namespace platform::terminal;

// No sequence the decoder waits for is longer; anything pending beyond it is kept input.
constexpr std::size_t PendingLimit = 64;

void Require(bool holds)
{
    if (!holds) std::abort();
}

// Key strings of the kinds terminal descriptions give, including ones that overlap the
// built-in forms and each other.
void AddTerminalKeyStrings(KeyDecoder& d)
{
    AddKeyString(d, "\x1bOP", PcKey::F1);
    AddKeyString(d, "\x1b[11~", PcKey::F2);
    AddKeyString(d, "\x1b[1~", PcKey::Home);
    AddKeyString(d, "\x1b[[A", PcKey::F1);
    AddKeyString(d, "\x1b[2;5~", PcKey::Ins, ModCtrl);
    AddKeyString(d, "\x1b[<", PcKey::End);
    AddKeyString(d, "\x1b\x1b", PcKey::Esc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    KeyDecoder d;
    d.Utf8 = input.ConsumeBool();
    d.BackspaceIsCtrlH = input.ConsumeBool();
    if (input.ConsumeBool()) AddTerminalKeyStrings(d);
    std::vector<InputEvent> events;
    while (input.remaining_bytes() > 0) {
        std::string piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 48));
        DecodeBytes(d, piece, events);
        Require(d.Pending.size() <= PendingLimit);
        if (input.ConsumeIntegralInRange(0, 3) == 0) {
            DecodePendingAsComplete(d, events);
            Require(!WaitsForEscapeDelay(d));
        }
    }
    DecodePendingAsComplete(d, events);
    Require(!WaitsForEscapeDelay(d));
    for (const InputEvent& e : events) Require(e.Mouse || e.Mode != 0 || e.Code != 0);

    events.clear();
    DecodeBytes(d, "\x1b[A", events);
    Require(events.size() == 1 && !events[0].Mouse && events[0].Code == 0x4800);
    return 0;
}
