#pragma once
// The launcher menu: the game's instruction items, Run and Exit. It is the shell's
// main loop, and it ends the program itself for Run and for items without a file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/short_string.h"

namespace shell {

// The record's sizes, and the words and bar of the Run entry: the disk description
// is checked against them when the program is built, so nothing it names is cut.
constexpr std::size_t ItemSlots = 2;
constexpr std::size_t NameChars = 40;
constexpr std::size_t FileChars = 12;
constexpr std::string_view RunPrefix = "<< Run ", RunSuffix = " now! >>";
constexpr uint8_t BarLeft = 15, BarRight = 66;

// Entries count from the top: items 1 to ItemCount, then Run, then Exit.
struct MenuRecord {
    int16_t ItemCount;  // 1 to ItemSlots
    platform::ShortString<NameChars> PublisherName;
    platform::ShortString<NameChars> ProgramName;
    // Item n lives in slot n - 1. A file of "!" ends the shell with exit code n + 1.
    std::array<platform::ShortString<FileChars>, ItemSlots> ItemFile;
    std::array<platform::ShortString<NameChars>, ItemSlots> ItemTitle;
};

// One item of the disk description the program was built with.
struct DiskItem {
    std::string_view File;  // a DOS file name, or "!"
    std::string_view Title;
};

extern uint16_t MenuChoice;  // the highlighted entry

// Returns only when the user leaves with Exit, Esc or the right button.
void RunMenu();
// The game, publisher and items of the disk description this program was built with.
void FillMenuRecord(MenuRecord& menu);
// Draws the menu from the record and runs it until the user leaves.
void RunMenuLoop(const MenuRecord& menu);
// The whole menu screen and its hot zones, without a highlight.
void DrawMenu(const MenuRecord& menu);

}  // namespace shell
