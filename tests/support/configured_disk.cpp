/*
 * Answers the tests' questions about the disk description compiled into the program: its items,
 * the menu rows they lead to, its texts and its folder. Expected values are put together from the
 * description here, so a test holds for a one-item and a two-item disk alike.
 */
#include "tests/support/configured_disk.h"

#include <filesystem>
#include <iterator>

namespace testing_support {

void PrintTo(const MenuLayout& layout, std::ostream* os) { *os << layout.ItemCount << " items"; }

// Any count other than 1 gets the two-item layout. The rows list the items, then Run, then Exit.
const MenuLayout& LayoutOf(int itemCount)
{
    static const MenuLayout oneItem{1, {10, 12, 14}, 16};
    static const MenuLayout twoItems{2, {10, 11, 13, 15}, 17};
    return itemCount == 1 ? oneItem : twoItems;
}

int DiskItemCount() { return static_cast<int>(std::size(shell::DiskItems)); }

const MenuLayout& DiskLayout() { return LayoutOf(DiskItemCount()); }

const shell::DiskItem& DiskItem(int n) { return shell::DiskItems[n - 1]; }

int TextItem()
{
    for (int n = 1; n <= DiskItemCount(); ++n)
        if (DiskItem(n).File != "!") return n;
    return 0;
}

std::string DiskFolder() { return VRSHELL_DISK_DIR; }

void CopyDiskFolder(const std::string& to)
{
    namespace fs = std::filesystem;
    // Folders inside are skipped, and copy_file throws if a file of that name is already there.
    for (const fs::directory_entry& entry : fs::directory_iterator(DiskFolder()))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(to) / entry.path().filename());
}

std::string RunEntryText()
{
    return std::string(shell::RunPrefix) + std::string(shell::DiskProgram) + std::string(shell::RunSuffix);
}

std::string HelpVersionLine()
{
    return std::string(shell::DiskProgram) + " Shell version " + std::string(shell::DiskVersion);
}

std::string VersionLine() { return HelpVersionLine() + "  (Rev " + std::string(shell::DiskRevision) + ")"; }

// A text of 9 characters between columns 1 and 80 starts at (1 + 80 - 1 - 9) / 2 + 1 = 36.
int CentredColumn(std::string_view text, int left, int right)
{
    return (left + right - 1 - static_cast<int>(text.size())) / 2 + 1;
}

std::string KeysToItem(int item, std::string_view home, std::string_view down)
{
    std::string keys(home);
    // Item 1 needs Home alone; item 3 gives Home, Down, Down.
    for (int n = 1; n < item; ++n) keys += down;
    return keys;
}

}  // namespace testing_support
