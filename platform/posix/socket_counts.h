#pragma once
// What a TCP connection has carried, as the kernel counts it.

#include <cstdint>

namespace platform {

// Bytes the peer has sent on the connection so far; 0 for a socket that is not TCP.
uint64_t BytesReceived(int fd);

}  // namespace platform
