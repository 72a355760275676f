#include "platform/terminal/frame_writer.h"

#include <algorithm>

#include "platform/terminal/cp437.h"

namespace platform::terminal {

namespace {

// The PC numbers its colours blue, green, red; ANSI numbers them red, green, blue.
int AnsiColour(int pc) { return (pc & 0x0A) | (pc & 1) << 2 | (pc & 4) >> 2; }

struct Rgb {
    int Red, Green, Blue;
};

constexpr Rgb Palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

std::string RgbParameters(int pc)
{
    const Rgb& c = Palette[pc];
    return std::to_string(c.Red) + ";" + std::to_string(c.Green) + ";" + std::to_string(c.Blue);
}

// The monochrome adapter: black on black shows nothing, black on light gray is
// reverse video, blue on black is underlined; the intensity bit is bold.
bool MonochromeInvisible(uint8_t attr) { return (attr & 0x77) == 0x00; }

std::string MonochromeSgr(uint8_t attr)
{
    if (MonochromeInvisible(attr)) return "\x1b[0m";
    int fg = attr & 7, bg = attr >> 4 & 7;
    std::string sgr = "\x1b[0";
    if (attr & 0x08) sgr += ";1";
    if (fg == 0 && bg == 7) sgr += ";7";
    if (fg == 1 && bg == 0) sgr += ";4";
    return sgr + "m";
}

std::string MoveTo(const FrameSettings& settings, int row, int column)
{
    return "\x1b[" + std::to_string(settings.Top + row + 1) + ";" + std::to_string(settings.Left + column + 1) + "H";
}

void SetSgr(std::string& out, Frame& shown, const std::string& sgr)
{
    if (sgr == shown.Sgr) return;
    out += sgr;
    shown.Sgr = sgr;
}

// A move of rows Top to Bottom by one row; Up: each row takes the one below it.
struct BandScroll {
    int Top = 0, Bottom = -1;
    bool Up = false;
    int SavedCells = 0;  // cells the scroll leaves right that would be written otherwise
};

// The scroll and its margins cost about as many bytes as this many cells.
constexpr int MinimumSavedCells = 40;
// What a scroll brings in at the band's edge: a blank in the background of the SGR sent
// before it, that of attribute 00h, which is also what surrounds the screen.
constexpr uint16_t ScrolledInCell = ' ';
constexpr std::array<uint16_t, ScreenColumns> ScrolledInRow = [] {
    std::array<uint16_t, ScreenColumns> row{};
    row.fill(ScrolledInCell);
    return row;
}();

int MatchingCells(const uint16_t* row, const uint16_t* other)
{
    int n = 0;
    for (int c = 0; c < ScreenColumns; ++c) n += row[c] == other[c];
    return n;
}

// The band whose scroll leaves the fewest cells to write. Per row of the new screen,
// what showing the shown row below it, the one above it, or a scrolled-in row instead
// of its own gains; then every band's total.
BandScroll BestScroll(const Frame& shown, const FrameSettings& settings, const uint16_t* cells)
{
    auto now = [&](int row) { return cells + row * ScreenColumns; };
    auto was = [&](int row) { return shown.Cells.data() + row * ScreenColumns; };
    int fromBelow[ScreenRows] = {}, fromAbove[ScreenRows] = {}, scrolledIn[ScreenRows] = {};
    for (int r = 0; r < ScreenRows; ++r) {
        int own = MatchingCells(now(r), was(r));
        if (r + 1 < ScreenRows) fromBelow[r] = MatchingCells(now(r), was(r + 1)) - own;
        if (r > 0) fromAbove[r] = MatchingCells(now(r), was(r - 1)) - own;
        // Where the terminal's blank is not ours, the scrolled-in row is written whole.
        scrolledIn[r] = (settings.BackColourErase ? MatchingCells(now(r), ScrolledInRow.data()) : 0) - own;
    }
    BandScroll best;
    for (int top = 0; top < ScreenRows; ++top) {
        int up = 0, down = scrolledIn[top];
        for (int bottom = top + 1; bottom < ScreenRows; ++bottom) {
            up += fromBelow[bottom - 1];
            down += fromAbove[bottom];
            if (up + scrolledIn[bottom] > best.SavedCells) best = {top, bottom, true, up + scrolledIn[bottom]};
            if (down > best.SavedCells) best = {top, bottom, false, down};
        }
    }
    return best;
}

// Scrolls the band on the terminal and in the frame; answers the row scrolled in. The
// margins span the terminal's width, so the blanks left and right of a centred screen
// move too, onto blanks of the same black.
int ScrollBand(std::string& out, Frame& shown, const FrameSettings& settings, const BandScroll& band)
{
    SetSgr(out, shown, SgrFor(0x00, settings.Colours));
    int topMargin = settings.Top + band.Top + 1, bottomMargin = settings.Top + band.Bottom + 1;
    out += "\x1b[" + std::to_string(topMargin) + ";" + std::to_string(bottomMargin) + "r";
    // A line feed on the bottom margin moves the band up, a reverse index on the top margin down.
    out += band.Up ? MoveTo(settings, band.Bottom, 0) + "\n" : MoveTo(settings, band.Top, 0) + "\x1bM";
    // Setting and resetting the margins moves the cursor home.
    out += "\x1b[r";
    shown.CursorRow = shown.CursorColumn = -1;
    auto row = [&](int r) { return shown.Cells.begin() + r * ScreenColumns; };
    if (band.Up)
        std::copy(row(band.Top + 1), row(band.Bottom + 1), row(band.Top));
    else
        std::copy_backward(row(band.Top), row(band.Bottom), row(band.Bottom + 1));
    int scrolledIn = band.Up ? band.Bottom : band.Top;
    std::copy(ScrolledInRow.begin(), ScrolledInRow.end(), row(scrolledIn));
    return scrolledIn;
}

// Where an erase leaves the terminal's own colours, the blanks around a centred screen
// are written one by one, in the black that is current.
void PaintSurroundings(std::string& out, const FrameSettings& settings)
{
    auto blanks = [&](int row, int column, int count) {
        if (count > 0)
            out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H" + std::string(count, ' ');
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

// A full-width scroll brings in a row whose cells beside the screen would take the
// terminal's own colours where an erase does not use ours.
bool CanScroll(const FrameSettings& settings)
{
    return settings.ScrollRegion && (settings.BackColourErase || settings.Columns <= ScreenColumns);
}

}  // namespace

std::string SgrFor(uint8_t attr, ColourMode colours)
{
    int fg = attr & 0x0F, bg = attr >> 4 & 0x0F;
    switch (colours) {
    case ColourMode::Monochrome: return MonochromeSgr(attr);
    case ColourMode::Ansi8:
        return std::string("\x1b[0;") + (fg & 8 ? "1;" : "") + "3" + std::to_string(AnsiColour(fg & 7)) + ";4" +
               std::to_string(AnsiColour(bg & 7)) + "m";
    case ColourMode::Ansi16:
        return "\x1b[" + std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg & 7)) + ";" +
               std::to_string((bg & 8 ? 100 : 40) + AnsiColour(bg & 7)) + "m";
    case ColourMode::TrueColour: return "\x1b[38;2;" + RgbParameters(fg) + ";48;2;" + RgbParameters(bg) + "m";
    }
    return {};
}

std::string CellGlyph(uint8_t ch, uint8_t attr, const FrameSettings& settings)
{
    if (settings.Colours == ColourMode::Monochrome && MonochromeInvisible(attr)) return " ";
    return std::string(GlyphBytes(ch, settings.Utf8));
}

std::string RenderFrame(Frame& shown, const FrameSettings& settings, const uint16_t* cells, const CursorState& cursor)
{
    std::string out;
    if (!shown.Valid) {
        // Everything around the screen in black, whatever the terminal's own colours.
        shown.Sgr = SgrFor(0x00, settings.Colours);
        out += "\x1b[0m" + shown.Sgr + "\x1b[2J";
        if (!settings.BackColourErase) PaintSurroundings(out, settings);
        shown.CursorRow = shown.CursorColumn = -1;
    }
    int unknownRow = -1;
    if (shown.Valid && CanScroll(settings)) {
        BandScroll band = BestScroll(shown, settings, cells);
        if (band.SavedCells >= MinimumSavedCells) {
            int scrolledIn = ScrollBand(out, shown, settings, band);
            if (!settings.BackColourErase) unknownRow = scrolledIn;
        }
    }
    for (int i = 0; i < ScreenCells; ++i) {
        int row = i / ScreenColumns, column = i % ScreenColumns;
        if (shown.Valid && row != unknownRow && shown.Cells[i] == cells[i]) continue;
        auto ch = static_cast<uint8_t>(cells[i]);
        auto attr = static_cast<uint8_t>(cells[i] >> 8);
        if (row != shown.CursorRow || column != shown.CursorColumn) out += MoveTo(settings, row, column);
        SetSgr(out, shown, SgrFor(attr, settings.Colours));
        out += CellGlyph(ch, attr, settings);
        shown.Cells[i] = cells[i];
        // After the last column the terminal's cursor waits to wrap: its place is unknown.
        shown.CursorRow = column + 1 < ScreenColumns ? row : -1;
        shown.CursorColumn = column + 1 < ScreenColumns ? column + 1 : -1;
    }
    shown.Valid = true;
    bool visible = cursor.Visible && cursor.Row >= 0 && cursor.Row < ScreenRows && cursor.Column >= 0 &&
                   cursor.Column < ScreenColumns;
    if (visible && (cursor.Row != shown.CursorRow || cursor.Column != shown.CursorColumn)) {
        out += MoveTo(settings, cursor.Row, cursor.Column);
        shown.CursorRow = cursor.Row;
        shown.CursorColumn = cursor.Column;
    }
    if (shown.CursorShown != (visible ? 1 : 0)) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        shown.CursorShown = visible ? 1 : 0;
    }
    return out;
}

}  // namespace platform::terminal
