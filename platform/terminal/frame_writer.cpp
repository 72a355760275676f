#include "platform/terminal/frame_writer.h"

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
        shown.CursorRow = shown.CursorColumn = -1;
    }
    for (int i = 0; i < ScreenCells; ++i) {
        if (shown.Valid && shown.Cells[i] == cells[i]) continue;
        int row = i / ScreenColumns, column = i % ScreenColumns;
        auto ch = static_cast<uint8_t>(cells[i]);
        auto attr = static_cast<uint8_t>(cells[i] >> 8);
        if (row != shown.CursorRow || column != shown.CursorColumn) out += MoveTo(settings, row, column);
        std::string sgr = SgrFor(attr, settings.Colours);
        if (sgr != shown.Sgr) {
            out += sgr;
            shown.Sgr = sgr;
        }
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
