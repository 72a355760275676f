/*
 * Turns a window size into placed rows of text: NoticeLines words the message, BreakLine wraps it
 * to the width, and SizeNotice drops the rows that do not fit and centres the rest. Nothing is
 * kept between calls, so a new size just needs a new call.
 */
#include "platform/size_notice.h"

#include <algorithm>
#include <string_view>

#include "platform/bios.h"
#include "platform/bios_keys.h"
#include "platform/dos.h"

namespace platform {

namespace {

constexpr int NeededColumns = TextScreenColumns, NeededRows = TextScreenRows;

std::vector<std::string> NoticeLines(int columns, int rows)
{
    return {
        "vrshell needs a terminal of at least " + std::to_string(NeededColumns) + " x " + std::to_string(NeededRows),
        "This one is " + std::to_string(columns) + " x " + std::to_string(rows) +
            ". Enlarge it, or press Esc to leave."};
}

// Words go on a row while they fit; a word longer than the row is cut.
void BreakLine(std::string_view line, int width, std::vector<std::string>& out)
{
    auto limit = static_cast<size_t>(width);
    std::string row;
    while (!line.empty()) {
        size_t end = line.find(' ');
        std::string_view word = line.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the last word would be taken again
        // forever.
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
        // The 1 is the blank between words. At width 10, "vrshell" and "needs" would take 13, so
        // "needs" starts a new row.
        if (!row.empty() && row.size() + 1 + word.size() > limit) {
            out.push_back(row);
            row.clear();
        }
        if (!row.empty()) row += ' ';
        // After the check above, only a word that starts a row can be too long, and it is cut to
        // the width.
        row += word.substr(0, limit - row.size());
    }
    if (!row.empty()) out.push_back(row);
}

}  // namespace

bool TooSmallForScreen(int columns, int rows) { return columns < NeededColumns || rows < NeededRows; }

std::vector<NoticeRow> SizeNotice(int columns, int rows)
{
    std::vector<std::string> texts;
    // BreakLine needs a positive width: a negative one would become a huge limit.
    if (columns > 0)
        for (const std::string& line : NoticeLines(columns, rows)) BreakLine(line, columns, texts);
    int count = std::min(static_cast<int>(texts.size()), std::max(rows, 0));
    int top = (rows - count) / 2;
    std::vector<NoticeRow> notice;
    for (int i = 0; i < count; ++i) {
        int length = static_cast<int>(texts[static_cast<size_t>(i)].size());
        // No row is longer than the window is wide, so the column is never negative; 5 characters
        // in 10 columns start at column 2.
        notice.push_back({top + i, (columns - length) / 2, texts[static_cast<size_t>(i)]});
    }
    return notice;
}

void SizeNoticeKey(uint16_t keyCode)
{
    if (keyCode == EscKeyCode) ExitProgram(0);
}

}  // namespace platform
