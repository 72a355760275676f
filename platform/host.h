#pragma once
// What the emulated PC needs from the machine it runs on. Each host implements all of
// these functions: platform/terminal (a real terminal) and platform/winconsole (the
// Windows console) for users, platform/web (a page in a browser), and
// platform/headless (a scripted machine, for tests). A program links exactly one.

#include <cstdint>
#include <string_view>

namespace platform {

// Lays out the machine (memory image, adapter, mouse) as the host finds it.
void HostStart();

// The shell has nothing to do until the user acts: show the screen, then block until
// input arrives (or a short while passes) and put it into the keyboard buffer and
// the mouse driver's state.
void HostIdle();

// The shell is busy but looks for input between pieces of work: take what has already
// arrived without blocking, and show the screen now and then.
void HostPoll();

void HostDelay(uint32_t milliseconds);
uint64_t HostMilliseconds();

void HostTone(uint32_t hertz);
void HostSilence();

// Text of the console driver, written while no full screen is shown (/VER and /?).
void HostConsoleOutput(std::string_view cp437Text);

// Hands back what the host took over (a terminal, a console) as it was found; the
// runtime calls it after the exit hooks.
void HostRestore();

[[noreturn]] void HostExit(int code);

}  // namespace platform
