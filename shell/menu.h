#pragma once
// The launcher menu: the game's instruction items, Run and Exit. It is the shell's
// main loop, and it ends the program itself for Run and for items without a file.

#include <array>
#include <cstdint>

#include "platform/short_string.h"

namespace shell {

// Entries count from the top: items 1 to ItemCount, then Run, then Exit.
struct MenuRecord {
    int16_t ItemCount;  // 1 or 2
    platform::String40 PublisherName;
    platform::String40 ProgramName;
    // Item n lives in slot n - 1. A file of "!" ends the shell with exit code n + 1.
    std::array<platform::String12, 2> ItemFile;
    std::array<platform::String40, 2> ItemTitle;
};

extern uint16_t MenuChoice;  // the highlighted entry

// Returns only when the user leaves with Exit, Esc or the right button.
void RunMenu();
// This build's game, publisher and items.
void FillMenuRecord(MenuRecord& menu);
// Draws the menu from the record and runs it until the user leaves.
void RunMenuLoop(const MenuRecord& menu);
// The whole menu screen and its hot zones, without a highlight.
void DrawMenu(const MenuRecord& menu);

}  // namespace shell
