#pragma once
// The shell's entry: start-up of every module in order, the command line, the /VER
// and /? texts, and the exit hook that puts the cursor back on every way out.

#include <cstdint>

namespace shell {

extern bool ShowVersion, ShowHelp, NoMouse;
extern uint16_t SavedCursorShape;  // start line high, end line low

void InitConfig();
void ShellExitHook();

// Steps 1 to 8 of start-up, in order.
void StartUp(int argc, char** argv);
// The main body: the /VER or /? text, or the menu; ends the program.
[[noreturn]] void MainBody();

// Blanks the screen in light gray on black and puts the start-up cursor back.
void LeaveScreen();

[[noreturn]] void ShellMain(int argc, char** argv);

}  // namespace shell
