#include "platform/terminal/scrolling.h"

#include <algorithm>
#include <array>

namespace platform::terminal {

namespace {

using RowCells = std::array<uint16_t, ScreenColumns>;

// What a scroll brings in at the band's edge: blanks in the background of the SGR sent
// before it. Black where a full-width scroll reaches the black beside a centred
// screen; else the blank the new row shows most, so that those blanks need no writing.
uint8_t ScrollFill(const FrameSettings& settings, const uint16_t* row, int left, int right)
{
    bool fullWidth = left == 0 && right == ScreenColumns - 1;
    if (!CanErase(settings) || (fullWidth && settings.Columns > ScreenColumns)) return 0x00;
    return MostFrequentBlank(row, left, right);
}

// Per row of the new screen and per column, what showing the shown row below it, the
// one above it, or a scrolled-in blank instead of its own gains, as sums over the
// columns before each column.
struct Gains {
    std::array<std::array<int, ScreenColumns + 1>, ScreenRows> FromBelow{}, FromAbove{}, ScrolledIn{};
    int Most = 0;  // no band saves more cells than this
};

int Sum(const std::array<int, ScreenColumns + 1>& sums, int left, int right) { return sums[right + 1] - sums[left]; }

Gains GainsOf(const Frame& shown, const FrameSettings& settings, const uint16_t* cells)
{
    auto now = [&](int row) { return cells + row * ScreenColumns; };
    auto was = [&](int row) { return shown.Cells.data() + row * ScreenColumns; };
    Gains g;
    int shifted = 0, scrolledIn = 0;
    for (int r = 0; r < ScreenRows; ++r) {
        // Where the terminal's blank is not ours, the scrolled-in row is written whole.
        uint16_t blank = BlankWord(ScrollFill(settings, now(r), 0, ScreenColumns - 1));
        int rowScrolledIn = 0;
        for (int c = 0; c < ScreenColumns; ++c) {
            int own = now(r)[c] == was(r)[c];
            int below = r + 1 < ScreenRows && now(r)[c] == was(r + 1)[c];
            int above = r > 0 && now(r)[c] == was(r - 1)[c];
            int filled = settings.BackColourErase && now(r)[c] == blank;
            g.FromBelow[r][c + 1] = g.FromBelow[r][c] + below - own;
            g.FromAbove[r][c + 1] = g.FromAbove[r][c] + above - own;
            g.ScrolledIn[r][c + 1] = g.ScrolledIn[r][c] + filled - own;
            shifted += std::max(below, above) - own > 0;
            rowScrolledIn += filled - own > 0;
        }
        scrolledIn = std::max(scrolledIn, rowScrolledIn);
    }
    g.Most = shifted + scrolledIn;
    return g;
}

// The best band for the columns Left to Right. Side margins need the terminal's own
// scroll of the region: an index may not scroll outside them.
void BestBand(const Gains& g, const FrameSettings& settings, int left, int right, BandScroll& best)
{
    const TerminalStrings& t = settings.Strings;
    bool side = left > 0 || right < ScreenColumns - 1;
    bool canUp = t.ScrollUp.Present || (!side && !t.Index.empty());
    bool canDown = t.ScrollDown.Present || (!side && !t.ReverseIndex.empty());
    for (int top = 0; top < ScreenRows; ++top) {
        int up = 0, down = Sum(g.ScrolledIn[top], left, right);
        for (int bottom = top + 1; bottom < ScreenRows; ++bottom) {
            up += Sum(g.FromBelow[bottom - 1], left, right);
            down += Sum(g.FromAbove[bottom], left, right);
            int upSaved = up + Sum(g.ScrolledIn[bottom], left, right);
            if (canUp && upSaved > best.SavedCells) best = {top, bottom, left, right, true, upSaved};
            if (canDown && down > best.SavedCells) best = {top, bottom, left, right, false, down};
        }
    }
}

bool SameMargins(const Margins& a, int top, int bottom) { return a.Top == top && a.Bottom == bottom; }

// A line feed on the bottom margin moves the band up, a reverse index on the top
// margin down; the terminal's own scroll of the region does either wherever the
// cursor is. Side margins need the latter: the index may not scroll outside them.
void ScrollBetweenMargins(std::string& out, Frame& shown, const FrameSettings& settings, bool up, bool sideMargins)
{
    const TerminalStrings& t = settings.Strings;
    Part scroll = Numbered(up ? t.ScrollUp : t.ScrollDown, 1);
    Part step = Once(up ? t.Index : t.ReverseIndex);
    Place from = CursorOf(shown);
    Place margin{up ? shown.Scroll.Bottom : shown.Scroll.Top, 0};
    Motion toMargin = BestMotion(t, shown.Scroll, from, margin);
    if (from.Column >= 0) {
        Motion straight = BestMotion(t, shown.Scroll, from, Place{margin.Row, from.Column});
        if (straight.Cost <= toMargin.Cost) {
            toMargin = straight;
            margin.Column = from.Column;
        }
    }
    if (sideMargins || Cost(scroll) <= toMargin.Cost + Cost(step)) {
        Append(out, scroll);
        return;
    }
    Append(out, toMargin);
    Append(out, step);
    shown.CursorRow = margin.Row;
    shown.CursorColumn = margin.Column;
}

void MoveCells(Frame& shown, const BandScroll& band, uint8_t fill)
{
    auto cell = [&](int r, int c) -> uint16_t& { return shown.Cells[static_cast<size_t>(r * ScreenColumns + c)]; };
    for (int c = band.Left; c <= band.Right; ++c) {
        if (band.Up) {
            for (int r = band.Top; r < band.Bottom; ++r) cell(r, c) = cell(r + 1, c);
            cell(band.Bottom, c) = BlankWord(fill);
        } else {
            for (int r = band.Bottom; r > band.Top; --r) cell(r, c) = cell(r - 1, c);
            cell(band.Top, c) = BlankWord(fill);
        }
    }
}

}  // namespace

uint16_t BlankWord(uint8_t attr) { return static_cast<uint16_t>(attr << 8 | ' '); }

uint8_t MostFrequentBlank(const uint16_t* cells, int first, int last)
{
    int counts[256] = {};
    for (int i = first; i <= last; ++i)
        if ((cells[i] & 0xFF) == ' ') ++counts[cells[i] >> 8];
    int best = 0;
    for (int attr = 0; attr < 256; ++attr)
        if (counts[attr] > counts[best]) best = attr;
    return static_cast<uint8_t>(best);
}

// A full-width scroll brings in a row whose cells beside the screen would take the
// terminal's own colours where an erase does not use ours.
bool CanScroll(const FrameSettings& settings)
{
    return settings.Strings.ScrollMargins.Present && (settings.BackColourErase || settings.Columns <= ScreenColumns);
}

// The bands whose scroll leaves the fewest cells to write: over the whole width, and
// over the columns up to or from one column, between side margins. Both are found in
// the one table of what each row gains.
BestBands BestScrolls(const Frame& shown, const FrameSettings& settings, const uint16_t* cells)
{
    BestBands best;
    Gains g = GainsOf(shown, settings, cells);
    if (g.Most < MinimumSavedCells) return best;
    BestBand(g, settings, 0, ScreenColumns - 1, best.WholeWidth);
    if (!settings.SideMargins) return best;
    for (int edge = 1; edge < ScreenColumns; ++edge) {
        BestBand(g, settings, 0, edge - 1, best.BetweenSideMargins);
        BestBand(g, settings, edge, ScreenColumns - 1, best.BetweenSideMargins);
    }
    return best;
}

// The margins span the rows of the band; without side margins the whole width of the
// terminal moves, the blanks left and right of a centred screen onto blanks of the
// same black.
int ScrollBand(std::string& out, Frame& shown, const FrameSettings& settings, const uint16_t* cells,
               const BandScroll& band)
{
    const TerminalStrings& t = settings.Strings;
    int scrolledIn = band.Up ? band.Bottom : band.Top;
    uint8_t fill = ScrollFill(settings, cells + scrolledIn * ScreenColumns, band.Left, band.Right);
    if (settings.BackColourErase) SetRendition(out, shown, settings, fill);
    int top = settings.Top + band.Top, bottom = settings.Top + band.Bottom;
    // Setting margins moves the cursor home.
    if (!SameMargins(shown.Scroll, top, bottom)) {
        out += Expand(t.ScrollMargins, top, bottom);
        shown.Scroll = {top, bottom};
        shown.CursorRow = shown.CursorColumn = 0;
    }
    bool sideMargins = band.Left > 0 || band.Right < ScreenColumns - 1;
    if (sideMargins) {
        out += Expand(t.SideMargins, settings.Left + band.Left, settings.Left + band.Right);
        shown.CursorRow = shown.CursorColumn = 0;
    }
    ScrollBetweenMargins(out, shown, settings, band.Up, sideMargins);
    if (sideMargins) out += t.ClearSideMargins;
    MoveCells(shown, band, fill);
    return scrolledIn;
}

}  // namespace platform::terminal
