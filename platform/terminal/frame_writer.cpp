#include "platform/terminal/frame_writer.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/terminal/row_plan.h"
#include "platform/terminal/scrolling.h"

namespace platform::terminal {

namespace {

// Where an erase leaves the terminal's own colours, the blanks around a centred screen
// are written one by one, in the black that is current.
void PaintSurroundings(std::string& out, Frame& shown, const FrameSettings& settings)
{
    auto blanks = [&](int row, int column, int count) {
        if (count <= 0) return;
        Append(out, BestMotion(settings.Strings, shown.Scroll, CursorOf(shown), Place{row, column}));
        out += std::string(static_cast<size_t>(count), ' ');
        shown.CursorRow = row;
        shown.CursorColumn = ColumnAfterWrite(settings, column + count - 1);
    };
    int right = settings.Left + ScreenColumns;
    for (int row = 0; row < settings.Rows; ++row) {
        if (row >= settings.Top && row < settings.Top + ScreenRows) {
            blanks(row, 0, settings.Left);
            blanks(row, right, settings.Columns - right);
        } else {
            blanks(row, 0, settings.Columns);
        }
    }
}

// The terminal cleared: in the blank most of the screen shows where the erase takes our
// colours and the screen fills the terminal, so that those blanks need no writing;
// else in black, the colour around the screen. Margins set before (for another size,
// or a band) span the whole screen again. Answers whether the cleared cells are known,
// which they are where the erase uses our colours.
bool ClearTerminal(std::string& out, Frame& shown, const FrameSettings& settings, const uint16_t* cells)
{
    const TerminalStrings& t = settings.Strings;
    bool fills = settings.Columns == ScreenColumns && settings.Rows == ScreenRows;
    uint8_t clear = CanErase(settings) && fills ? MostFrequentBlank(cells, 0, ScreenCells - 1) : 0x00;
    shown.SgrAttr = -1;
    SetRendition(out, shown, settings, clear);
    if (DrawsLines(settings)) SetLineSet(out, shown, settings, false);
    Margins whole{0, settings.Rows - 1};
    bool set = shown.Scroll.Top >= 0 && (shown.Scroll.Top != whole.Top || shown.Scroll.Bottom != whole.Bottom);
    if (set && t.ScrollMargins.Present) out += Expand(t.ScrollMargins, whole.Top, whole.Bottom);
    shown.Scroll = whole;
    std::string erase = ScreenErase(t);
    if (erase.empty()) {
        // A terminal that cannot erase has every cell written.
        shown.CursorRow = shown.CursorColumn = -1;
        return false;
    }
    out += erase;
    shown.CursorRow = shown.CursorColumn = 0;
    if (!settings.BackColourErase) PaintSurroundings(out, shown, settings);
    shown.Cells.fill(BlankWord(clear));
    return CanErase(settings);
}

void PaintRows(std::string& out, Frame& shown, const FrameSettings& settings, const uint16_t* cells,
               const std::array<bool, ScreenRows>& known)
{
    for (int row = 0; row < ScreenRows; ++row) {
        const uint16_t* target = cells + row * ScreenColumns;
        if (known[row] && std::equal(target, target + ScreenColumns, shown.Cells.begin() + row * ScreenColumns))
            continue;
        PaintRow(out, shown, settings, row, target, known[row]);
    }
}

// The rows painted after a scroll of the band, where that is shorter than the rows
// alone.
void TryScroll(std::string& rows, Frame& painted, const Frame& shown, const FrameSettings& settings,
               const uint16_t* cells, const std::array<bool, ScreenRows>& known, const BandScroll& band)
{
    if (band.SavedCells < MinimumSavedCells) return;
    Frame scrolled = shown;
    std::string withScroll;
    int scrolledIn = ScrollBand(withScroll, scrolled, settings, cells, band);
    std::array<bool, ScreenRows> knownAfter = known;
    if (!settings.BackColourErase) knownAfter[scrolledIn] = false;
    PaintRows(withScroll, scrolled, settings, cells, knownAfter);
    if (withScroll.size() < rows.size()) {
        rows = std::move(withScroll);
        painted = scrolled;
    }
}

// Where the settings keep the terminal's character for the cell's line; null for a
// cell that is no line or is drawn without the alternate character set.
const char* LineCharIn(uint8_t ch, uint8_t attr, const FrameSettings& settings)
{
    char name = LineDrawingName(ch);
    if (name == 0 || !DrawsLines(settings)) return nullptr;
    if (settings.Colours == ColourMode::Monochrome && MonochromeInvisible(attr)) return nullptr;
    return &settings.Strings.LineChars[static_cast<size_t>(name)];
}

bool OnScreen(int row, int column) { return row >= 0 && row < ScreenRows && column >= 0 && column < ScreenColumns; }

// A terminal that cannot hide its cursor shows it wherever the frame ends.
void SetCursorShown(std::string& out, Frame& shown, const TerminalStrings& t, bool visible)
{
    if (t.CursorHidden.empty() || t.CursorNormal.empty() || shown.CursorShown == (visible ? 1 : 0)) return;
    out += visible ? t.CursorNormal : t.CursorHidden;
    shown.CursorShown = visible ? 1 : 0;
}

void MoveCursor(std::string& out, Frame& shown, const FrameSettings& settings, int row, int column)
{
    Place at{settings.Top + row, settings.Left + column};
    if (at.Row == shown.CursorRow && at.Column == shown.CursorColumn) return;
    Append(out, BestMotion(settings.Strings, shown.Scroll, CursorOf(shown), at));
    shown.CursorRow = at.Row;
    shown.CursorColumn = at.Column;
}

// The cursor the PC shows, or, while it hides it, the hidden cursor on the focus; it
// is hidden before it moves there, so that the move never shows.
void ShowCursor(std::string& out, Frame& shown, const FrameSettings& settings, const CursorState& cursor)
{
    if (cursor.Visible && OnScreen(cursor.Row, cursor.Column)) {
        MoveCursor(out, shown, settings, cursor.Row, cursor.Column);
        SetCursorShown(out, shown, settings.Strings, true);
        return;
    }
    SetCursorShown(out, shown, settings.Strings, false);
    if (OnScreen(cursor.FocusRow, cursor.FocusColumn))
        MoveCursor(out, shown, settings, cursor.FocusRow, cursor.FocusColumn);
}

}  // namespace

bool DrawsLines(const FrameSettings& settings)
{
    return !settings.Utf8 && !settings.Strings.LineSetOn.empty() && !settings.Strings.LineSetOff.empty();
}

char LineCharOf(uint8_t ch, uint8_t attr, const FrameSettings& settings)
{
    const char* line = LineCharIn(ch, attr, settings);
    return line != nullptr ? *line : 0;
}

std::string_view GlyphOf(uint8_t ch, uint8_t attr, const FrameSettings& settings)
{
    if (settings.Colours == ColourMode::Monochrome && MonochromeInvisible(attr)) return " ";
    const char* line = LineCharIn(ch, attr, settings);
    if (line != nullptr && *line != 0) return std::string_view(line, 1);
    return GlyphBytes(ch, settings.Utf8);
}

bool CanErase(const FrameSettings& settings)
{
    return settings.BackColourErase && settings.Colours != ColourMode::Monochrome;
}

Place CursorOf(const Frame& shown) { return {shown.CursorRow, shown.CursorColumn}; }

void SetRendition(std::string& out, Frame& shown, const FrameSettings& settings, uint8_t attr)
{
    std::string change = SgrChange(RenditionOf(shown.SgrAttr, settings.Colours), RenditionOf(attr, settings.Colours),
                                   settings.Colours, settings.Strings);
    shown.LineSet = LineSetAfter(change, shown.LineSet, settings.Strings);
    out += change;
    shown.SgrAttr = attr;
}

int LineSetAfter(std::string_view sent, int lineSet, const TerminalStrings& strings)
{
    auto last = [&](const std::string& s) {
        size_t at = s.empty() ? std::string_view::npos : sent.rfind(s);
        return at == std::string_view::npos ? -1 : static_cast<int>(at);
    };
    int on = last(strings.LineSetOn), off = last(strings.LineSetOff);
    if (on < 0 && off < 0) return lineSet;
    return on > off ? 1 : 0;
}

void SetLineSet(std::string& out, Frame& shown, const FrameSettings& settings, bool on)
{
    if (shown.LineSet == (on ? 1 : 0)) return;
    out += on ? settings.Strings.LineSetOn : settings.Strings.LineSetOff;
    shown.LineSet = on ? 1 : 0;
}

std::string RenderFrame(Frame& shown, const FrameSettings& settings, const uint16_t* cells, const CursorState& cursor)
{
    std::string out;
    std::array<bool, ScreenRows> known;
    bool cleared = !shown.Valid && ClearTerminal(out, shown, settings, cells);
    known.fill(shown.Valid || cleared);
    Frame painted = shown;
    std::string rows;
    PaintRows(rows, painted, settings, cells, known);
    // A scroll that leaves enough rows right is sent where it makes the frame shorter.
    if (shown.Valid && CanScroll(settings)) {
        BestBands best = BestScrolls(shown, settings, cells);
        TryScroll(rows, painted, shown, settings, cells, known, best.WholeWidth);
        TryScroll(rows, painted, shown, settings, cells, known, best.BetweenSideMargins);
    }
    out += rows;
    shown = painted;
    shown.Valid = true;
    if (DrawsLines(settings)) SetLineSet(out, shown, settings, false);
    ShowCursor(out, shown, settings, cursor);
    return out;
}

}  // namespace platform::terminal
