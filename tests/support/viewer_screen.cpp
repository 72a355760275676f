/*
 * Sets up the drawn desktop for viewer tests, builds numbered sample text and reads screen rows
 * back.
 */
#include "tests/support/viewer_screen.h"

#include "platform/headless/headless_host.h"
#include "tests/support/configured_disk.h"
#include "tests/support/shell_fixture.h"
#include "windows/panels.h"

namespace testing_support {

void StartWithViewerBackdrop()
{
    StartShell();
    windows::DrawDesktop();
    windows::DrawPage();
}

std::string NumberedLines(int n, std::string_view tail)
{
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += "line " + std::to_string(i);
        text += tail;
        text += "\r\n";
    }
    return text;
}

std::string CentredText(int row, std::string_view text, int left, int right)
{
    const int col = CentredColumn(text, left, right);
    // The end column is inclusive: five characters from column 10 end at 14.
    return platform::headless::RowText(row, col, col + static_cast<int>(text.size()) - 1);
}

std::string RowLine(int row)
{
    std::string text = platform::headless::RowText(row, 2, 77);
    // On a blank row the search gives npos, and adding 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace testing_support
