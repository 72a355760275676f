#include "viewer/line_format.h"

#include <algorithm>

#include "screen/colors.h"
#include "viewer/text_buffer.h"

namespace viewer {

uint8_t LineAttr;
bool LineStartLost;

namespace {

constexpr uint8_t Tab = 0x09, Lf = 0x0A, Cr = 0x0D, Space = 0x20;
constexpr int TabStop = 8;
// The forward requests look this far ahead, so that the break after the last byte
// taken is always loaded. A backward scan gives up after ScanWidths times (w - 4) bytes.
constexpr int64_t LineLookAhead = 32, StepLookAhead = 8;
constexpr int ScanWidths = 10;

bool IsBreak(uint8_t c) { return c == Lf || c == Cr; }
bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7F; }

// Only for a position that the last LoadWindow request covered.
uint8_t ByteAt(int64_t pos) { return TextBuffer[pos - WindowStart]; }

// Tab stops lie at lengths 9, 17, 25, ...: a tab at the start of a line gives 9 spaces.
// Spaces past the line's capacity are cut by the append.
void AppendTab(DisplayLine& line)
{
    int k = static_cast<int>(line.size());
    int spaces = TabStop - (k - 1) % TabStop;
    line.Append(std::string_view("         ", static_cast<std::size_t>(spaces)));
}

bool TakeMarker(DisplayLine& line, std::string_view marker)
{
    std::size_t at = line.Find(marker);
    if (at == std::string_view::npos) return false;
    line.Erase(at, marker.size());
    return true;
}

}  // namespace

void FormatLine(platform::FileHandle file, int64_t& pos, DisplayLine& line, bool advance, int16_t width)
{
    LineAttr = screen::Black + screen::LightGrayBg;
    LoadWindow(file, pos, pos + LineLookAhead, pos - BufferSize / 4);
    int64_t taken = 0;
    std::size_t lengthBeforeSpace = 0;
    int64_t lastSpace = 0;
    const std::size_t full = static_cast<std::size_t>(std::max<int16_t>(width, 0));
    uint8_t c = pos < TextFileSize ? ByteAt(pos) : 0;
    line = "";
    // TextFileSize is read afresh at every step: a refill that finds the file shorter
    // ends the text where its bytes end.
    while (taken < TextFileSize - pos && line.size() < full && !IsBreak(c)) {
        if (c == Space) {
            lengthBeforeSpace = line.size();
            lastSpace = taken;
        }
        if (c == Tab) {
            AppendTab(line);
        } else {
            line.Append(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
        ++taken;
        if (pos + taken < TextFileSize)
            LoadWindow(file, pos + taken, pos + taken + StepLookAhead, pos + taken - BufferSize / 4);
        if (pos + taken < TextFileSize) c = ByteAt(pos + taken);
    }

    // A full line is cut after its last space when that space lies in the second half,
    // unless a break or the file's last byte follows anyway.
    if (lengthBeforeSpace > full / 2 && taken < TextFileSize - pos - 1 && !IsBreak(c)) {
        line.Truncate(lengthBeforeSpace + 1);
        taken = lastSpace + 1;
    }

    // The break that ends the line is taken with it, also after a full line. Its bytes
    // are in the window: the last request looked StepLookAhead bytes ahead, and a cut
    // goes back by less than half a line, well within the quarter buffer kept behind.
    int64_t at = pos + taken;
    if (at < TextFileSize && ByteAt(at) == Cr && at + 1 < TextFileSize && ByteAt(at + 1) == Lf) ++taken;
    if (pos + taken < TextFileSize && IsBreak(ByteAt(pos + taken))) ++taken;
    if (advance) pos += taken;

    if (TakeMarker(line, "^I")) LineAttr = screen::White + screen::GreenBg;
    if (TakeMarker(line, "^1")) LineAttr = screen::Red + screen::LightGrayBg;
}

void FindLineStart(platform::FileHandle file, int64_t& pos, int16_t w)
{
    // A position past the end of the text scans from the end, so that every byte
    // looked at lies below TextFileSize and inside the window.
    pos = std::min(pos, TextFileSize);
    if (pos <= 0) {
        pos = 0;
        return;
    }
    const int limit = (w - 4) * ScanWidths;
    bool seen = false;
    int count = 0;
    uint8_t c = 0;
    do {
        --pos;
        LoadWindow(file, pos - 5, pos, pos - BufferSize / 2);
        // A refill that found the file shorter ended the text before pos: so does the scan.
        if (pos >= TextFileSize) {
            pos = TextFileSize;
            return;
        }
        c = ByteAt(pos);
        if (IsPrintable(c)) seen = true;
        ++count;
    } while (!(seen && IsBreak(c)) && pos > 0 && count < limit);
    if (count >= limit) LineStartLost = true;
    if (pos > 0) ++pos;
}

// The text may end earlier while the lines are formatted (a refill that found the file
// shorter); the forward steps stop there, as a step at the end takes no byte.
void PreviousLine(platform::FileHandle file, int64_t& pos, DisplayLine& line, int16_t width)
{
    const int64_t target = std::min(pos, TextFileSize);
    FindLineStart(file, pos, static_cast<int16_t>(width - 1));
    int64_t start = pos;
    do {
        start = pos;
        FormatLine(file, pos, line, true, width);
    } while (pos < std::min(target, TextFileSize) && !(LineStartLost && pos + 1 >= target));
    pos = start;
}

}  // namespace viewer
