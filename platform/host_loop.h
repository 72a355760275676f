#pragma once
// The loop that the hosts for users share: HostIdle, HostPoll and HostDelay (host.h)
// written once. It decides when the screen is drawn (always before the shell waits
// for the user, at most every FrameIntervalMs during work) and how a pause is waited
// out while keys, signals and a change of size still act. A host that links it
// provides the procedures below; the scripted machine of the tests has waits of its
// own and does not link it.

#include <cstdint>

namespace platform {

// During long work the screen is drawn at most this often.
constexpr uint64_t FrameIntervalMs = 30;
// A wait that only input or a signal ends.
constexpr int NoTimeout = -1;

// Draws the screen now; the next frame during work is due an interval later.
void ShowFrame();

// Each host's part of the loop.

// Serves what signals and control events asked for; the user's break ends the program.
void ServeHostSignals();
// False until the host shows the screen, and again once it has given it back: the
// next frame is due at once.
bool HostScreenShown();
void DrawHostFrame();
// Blocks until input or a signal arrives or timeoutMs pass (NoTimeout: no limit).
void AwaitHostInput(int timeoutMs);
// Takes the input that has arrived, without waiting, and hands the shell its next
// step of it (input_queue.h).
void TakeHostInput(bool& handedOver);
// A frame was drawn in the middle of work, where the shell waits for nothing.
void AfterWorkFrame();
// A pause of milliseconds begins: the tone that is set sounds for it.
void BeginPause(uint32_t milliseconds);

}  // namespace platform
