#pragma once
// The shell's side of the input queue, as a test drives it: one call of the host's
// delivery, and the keys the shell would read from the BIOS keyboard buffer.

#include <cstdint>
#include <vector>

namespace testing_support {

// One call of the host: true when it handed the shell anything.
bool DeliverInputOnce();

// Reads the BIOS keyboard buffer empty, as the shell reads it, key by key.
std::vector<uint16_t> KeysInTheBiosBuffer();

}  // namespace testing_support
