#pragma once
// The error tone: a high note, then a low one, each for the same short while. The
// shell plays it on the speaker; a host that cannot follow the speaker note by note
// gives each note this length, or counts the tones by their high note.

#include <cstdint>

namespace platform {

constexpr uint32_t BeepHighHz = 880;
constexpr uint32_t BeepLowHz = 440;
constexpr uint32_t BeepNoteMs = 60;

}  // namespace platform
