#pragma once
// The disk description the program under test was built with. Tests take the game's
// names, the items and the menu's rows from here, so that they follow whichever
// description the build was given instead of repeating the sample disk's.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/disk_description.h"

namespace testing_support {

// Where the entries of a menu lie, first entry first: the items, Run, Exit.
struct MenuLayout {
    int ItemCount;
    std::vector<int> EntryRows;
    int PanelBottom;
};

void PrintTo(const MenuLayout& layout, std::ostream* os);

// The layout of a menu of one or of two items.
const MenuLayout& LayoutOf(int itemCount);

int DiskItemCount();
const MenuLayout& DiskLayout();
// Item n of the description, 1-based.
const shell::DiskItem& DiskItem(int n);
// The first item that shows a text (its file is not "!"); 0 when none does.
int TextItem();
// The folder of the description, which holds the items' texts.
std::string DiskFolder();
// Copies the files of that folder, the texts among them, into another.
void CopyDiskFolder(const std::string& to);

// The Run entry's text for the configured game.
std::string RunEntryText();
// The version lines of /VER, and of /? (without the revision).
std::string VersionLine();
std::string HelpVersionLine();
// The first column of a text centred between the two columns, as WriteCentered puts it.
int CentredColumn(std::string_view text, int left = 1, int right = 80);
// The keys that go from anywhere in the menu to the item: Home, then Down as often as needed.
std::string KeysToItem(int item, std::string_view home, std::string_view down);

}  // namespace testing_support
