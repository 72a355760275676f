#include "platform/terminal/frame_writer.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"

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

// With 16 colours and with 24-bit colour the foreground and the background are set
// apart, so that a change of one of them needs only its own parameters.
bool SeparateColours(ColourMode colours) { return colours == ColourMode::Ansi16 || colours == ColourMode::TrueColour; }

std::string ForegroundParameters(uint8_t attr, ColourMode colours)
{
    int fg = attr & 0x0F;
    if (colours == ColourMode::TrueColour) return "38;2;" + RgbParameters(fg);
    return std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg & 7));
}

std::string BackgroundParameters(uint8_t attr, ColourMode colours)
{
    int bg = attr >> 4 & 0x0F;
    if (colours == ColourMode::TrueColour) return "48;2;" + RgbParameters(bg);
    return std::to_string((bg & 8 ? 100 : 40) + AnsiColour(bg & 7));
}

// An attribute's SGR, whole and, where the mode sets the colours apart, for each colour
// alone; Attr -1 stands for a rendition that is unknown.
struct Rendition {
    int Attr = -1;
    std::string Whole, Foreground, Background;
};

Rendition RenditionOf(int attr, ColourMode colours)
{
    if (attr < 0) return {};
    auto a = static_cast<uint8_t>(attr);
    Rendition r{attr, SgrFor(a, colours), {}, {}};
    if (SeparateColours(colours)) {
        r.Foreground = "\x1b[" + ForegroundParameters(a, colours) + "m";
        r.Background = "\x1b[" + BackgroundParameters(a, colours) + "m";
    }
    return r;
}

// The shortest SGR that turns one rendition into the other: nothing, the colour that
// changes, or the whole.
const std::string& SgrChange(const Rendition& from, const Rendition& to)
{
    static const std::string nothing;
    if (from.Attr < 0) return to.Whole;
    if (from.Whole == to.Whole) return nothing;
    if (!to.Background.empty() && from.Foreground == to.Foreground) return to.Background;
    if (!to.Foreground.empty() && from.Background == to.Background) return to.Foreground;
    return to.Whole;
}

void SetSgr(std::string& out, Frame& shown, ColourMode colours, uint8_t attr)
{
    out += SgrChange(RenditionOf(shown.SgrAttr, colours), RenditionOf(attr, colours));
    shown.SgrAttr = attr;
}

constexpr int Unreachable = 1 << 24;

int Digits(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

std::string Expand(const NumberedString& s, int n) { return s.Before + std::to_string(n + s.Offset) + s.After; }

// The cursor's cell on the terminal; -1 where unknown.
struct Place {
    int Row = -1, Column = -1;
};

// Part of a cursor motion: a string said Count times, or a numbered string with Count.
struct Part {
    const std::string* Repeated = nullptr;
    const NumberedString* Numbered = nullptr;
    int Count = 0;
    bool Available = true;
};

int Cost(const Part& p)
{
    if (!p.Available) return Unreachable;
    if (p.Repeated != nullptr) return static_cast<int>(p.Repeated->size()) * p.Count;
    if (p.Numbered != nullptr)
        return static_cast<int>(p.Numbered->Before.size() + p.Numbered->After.size()) +
               Digits(p.Count + p.Numbered->Offset);
    return 0;
}

void Append(std::string& out, const Part& p)
{
    for (int i = 0; p.Repeated != nullptr && i < p.Count; ++i) out += *p.Repeated;
    if (p.Numbered != nullptr) out += Expand(*p.Numbered, p.Count);
}

Part Once(const std::string& s) { return {&s, nullptr, 1, !s.empty()}; }

Part Numbered(const NumberedString& s, int n) { return {nullptr, &s, n, s.Present}; }

// n cells or rows with the single step repeated or with the numbered string, the shorter.
Part Steps(const std::string& one, const NumberedString& many, int n)
{
    Part repeated{&one, nullptr, n, !one.empty()};
    Part numbered = Numbered(many, n);
    return Cost(repeated) <= Cost(numbered) ? repeated : numbered;
}

Part Relative(const std::string& forward, const NumberedString& forwardBy, const std::string& back,
              const NumberedString& backBy, int distance)
{
    if (distance == 0) return {};
    return distance > 0 ? Steps(forward, forwardBy, distance) : Steps(back, backBy, -distance);
}

// A cursor motion: the absolute move, or a carriage return, a vertical part and a
// horizontal part, each of them possibly empty. Vertical moves keep the column.
struct Motion {
    bool Absolute = false;
    Place To;
    Part Return, Vertical, Horizontal;
    int Cost = 0;
};

// The absolute move leaves out the parameters that are 1, as the standard allows.
std::string AbsoluteMove(Place to)
{
    if (to.Row == 0 && to.Column == 0) return "\x1b[H";
    std::string move = "\x1b[";
    move += std::to_string(to.Row + 1);
    if (to.Column > 0) {
        move += ';';
        move += std::to_string(to.Column + 1);
    }
    move += 'H';
    return move;
}

int AbsoluteMoveCost(Place to)
{
    if (to.Row == 0 && to.Column == 0) return 3;
    return 3 + Digits(to.Row + 1) + (to.Column > 0 ? 1 + Digits(to.Column + 1) : 0);
}

Motion BestMotion(const TerminalStrings& t, Place from, Place to)
{
    if (from.Row == to.Row && from.Column == to.Column && from.Row >= 0 && from.Column >= 0) return {};
    Motion best{true, to, {}, {}, {}, AbsoluteMoveCost(to)};
    Part unavailable{nullptr, nullptr, 0, false};
    Part verticals[] = {
        from.Row >= 0 ? Relative(t.LineDown, t.Down, t.LineUp, t.Up, to.Row - from.Row) : unavailable,
        Numbered(t.ToRow, to.Row),
    };
    Part columnSteps = to.Column == 0 ? Part{} : Steps(t.CellRight, t.Right, to.Column);
    struct Horizontal {
        Part Return, Move;
    } horizontals[] = {
        {{},
         from.Column >= 0 ? Relative(t.CellRight, t.Right, t.CellLeft, t.Left, to.Column - from.Column) : unavailable},
        {{}, Numbered(t.ToColumn, to.Column)},
        {Once(t.CarriageReturn), columnSteps},
    };
    for (const Part& vertical : verticals) {
        for (const Horizontal& h : horizontals) {
            int cost = Cost(vertical) + Cost(h.Return) + Cost(h.Move);
            if (cost < best.Cost) best = {false, to, h.Return, vertical, h.Move, cost};
        }
    }
    return best;
}

void Append(std::string& out, const Motion& m)
{
    if (m.Absolute) {
        out += AbsoluteMove(m.To);
        return;
    }
    Append(out, m.Return);
    Append(out, m.Vertical);
    Append(out, m.Horizontal);
}

uint16_t BlankWord(uint8_t attr) { return static_cast<uint16_t>(attr << 8 | ' '); }

std::array<uint16_t, ScreenColumns> BlankRow(uint8_t attr)
{
    std::array<uint16_t, ScreenColumns> row{};
    row.fill(BlankWord(attr));
    return row;
}

// The attribute of the blanks (spaces) that occur most among the cells; fallback where none.
uint8_t MostFrequentBlank(const uint16_t* cells, int count, uint8_t fallback)
{
    int counts[256] = {};
    for (int i = 0; i < count; ++i)
        if ((cells[i] & 0xFF) == ' ') ++counts[cells[i] >> 8];
    int best = fallback;
    for (int attr = 0; attr < 256; ++attr)
        if (counts[attr] > counts[best]) best = attr;
    return static_cast<uint8_t>(best);
}

// Erasing gives blank cells in our colours only where the terminal erases in the
// current background; the monochrome renditions are left to spaces, since a reverse
// or underlined blank is not what an erase shows.
bool CanErase(const FrameSettings& settings)
{
    return settings.BackColourErase && settings.Colours != ColourMode::Monochrome;
}

std::string_view GlyphOf(uint8_t ch, uint8_t attr, const FrameSettings& settings)
{
    if (settings.Colours == ColourMode::Monochrome && MonochromeInvisible(attr)) return " ";
    return GlyphBytes(ch, settings.Utf8);
}

// What the writer does to get from one state of a row to the next.
enum class Act : uint8_t { Enter, Write, Skip, EraseCells, EraseLine };

struct Link {
    int From = -1;
    Act Action = Act::Enter;
};

constexpr int CursorCells = ScreenColumns + 1;  // where the cursor can be in a row: 0 to 80
constexpr int MaxLayers = 4;

// The search for one row's cheapest bytes, over the cells from left to right. A state
// is the cell the cursor is at (every cell left of it as it must be), the rendition
// last sent and the layer: 0, or one whose erase to the end of the line has left the
// rest of the row blank in that layer's rendition. From a state the writer may write
// the cell (changed or not), move on to the next cell that needs writing, erase the
// run of blanks that starts there, or erase to the end of the line.
struct RowSearch {
    const FrameSettings* Settings = nullptr;
    int Row = 0;                        // on the terminal
    const uint16_t* Target = nullptr;   // the row's new cells
    std::vector<Rendition> Renditions;  // the row's attributes, then the one last sent if it is none of them
    int Colours = 0;                    // how many of the renditions are the row's
    int Start = 0;                      // the rendition last sent
    std::array<int, ScreenColumns> AttrIndex{}, RunEnd{};
    std::array<std::string_view, ScreenColumns> Glyph;
    std::array<bool, ScreenColumns> Blank{}, Changed{};
    std::vector<int> SgrCosts;
    std::vector<int> LayerRendition;  // each layer's blank; layer 0 has none
    std::vector<std::array<int, CursorCells>> NextNeeded;
    std::vector<int> Costs;
    std::vector<Link> Links;
    int BestCost = Unreachable;
    Link Best;
};

int StateOf(const RowSearch& s, int layer, int column, int rendition)
{
    return (layer * CursorCells + column) * static_cast<int>(s.Renditions.size()) + rendition;
}

int LayerOf(const RowSearch& s, int state) { return state / static_cast<int>(s.Renditions.size()) / CursorCells; }

int ColumnOf(const RowSearch& s, int state) { return state / static_cast<int>(s.Renditions.size()) % CursorCells; }

bool Needed(const RowSearch& s, int layer, int c)
{
    if (layer == 0) return s.Changed[c];
    return !(s.Blank[c] && s.AttrIndex[c] == s.LayerRendition[layer]);
}

Place CellPlace(const RowSearch& s, int column) { return {s.Row, s.Settings->Left + column}; }

int MoveCost(const RowSearch& s, int from, int to)
{
    return BestMotion(s.Settings->Strings, CellPlace(s, from), CellPlace(s, to)).Cost;
}

int SgrCost(const RowSearch& s, int from, int to) { return s.SgrCosts[from * s.Colours + to]; }

void FindRenditions(RowSearch& s, const Frame& shown)
{
    std::array<int, 256> index;
    index.fill(-1);
    for (int c = 0; c < ScreenColumns; ++c) {
        int attr = s.Target[c] >> 8;
        if (index[attr] < 0) {
            index[attr] = static_cast<int>(s.Renditions.size());
            s.Renditions.push_back(RenditionOf(attr, s.Settings->Colours));
        }
        s.AttrIndex[c] = index[attr];
    }
    s.Colours = static_cast<int>(s.Renditions.size());
    s.Start = shown.SgrAttr >= 0 ? index[shown.SgrAttr] : -1;
    if (s.Start < 0) {
        s.Start = s.Colours;
        s.Renditions.push_back(RenditionOf(shown.SgrAttr, s.Settings->Colours));
    }
    s.SgrCosts.resize(s.Renditions.size() * s.Colours);
    for (size_t from = 0; from < s.Renditions.size(); ++from)
        for (int to = 0; to < s.Colours; ++to)
            s.SgrCosts[from * s.Colours + to] =
                static_cast<int>(SgrChange(s.Renditions[from], s.Renditions[to]).size());
}

void FindBlankRuns(RowSearch& s)
{
    for (int c = ScreenColumns - 1; c >= 0; --c) {
        bool continues = c + 1 < ScreenColumns && s.Blank[c + 1] && s.AttrIndex[c + 1] == s.AttrIndex[c];
        s.RunEnd[c] = s.Blank[c] ? (continues ? s.RunEnd[c + 1] : c + 1) : c;
    }
}

// The blanks an erase to the end of the line may leave, most frequent first. The erase
// reaches the terminal's right edge: beside a centred screen only the black that
// surrounds it qualifies.
void ChooseLayers(RowSearch& s)
{
    const FrameSettings& settings = *s.Settings;
    s.LayerRendition.assign(1, -1);
    if (!CanErase(settings) || settings.Strings.EraseLine.empty()) return;
    bool reachesEdge = settings.Left + ScreenColumns >= settings.Columns;
    std::string black = SgrFor(0x00, settings.Colours);
    std::vector<int> blanks(s.Colours);
    for (int c = 0; c < ScreenColumns; ++c) blanks[s.AttrIndex[c]] += s.Blank[c];
    for (int i = 0; i < s.Colours; ++i)
        if (!reachesEdge && s.Renditions[i].Whole != black) blanks[i] = 0;
    while (s.LayerRendition.size() < MaxLayers) {
        auto most = std::max_element(blanks.begin(), blanks.end());
        if (most == blanks.end() || *most == 0) break;
        s.LayerRendition.push_back(static_cast<int>(most - blanks.begin()));
        *most = 0;
    }
}

void FindNextNeeded(RowSearch& s)
{
    s.NextNeeded.resize(s.LayerRendition.size());
    for (size_t layer = 0; layer < s.LayerRendition.size(); ++layer) {
        s.NextNeeded[layer][ScreenColumns] = ScreenColumns;
        for (int c = ScreenColumns - 1; c >= 0; --c)
            s.NextNeeded[layer][c] = Needed(s, static_cast<int>(layer), c) ? c : s.NextNeeded[layer][c + 1];
    }
}

void PrepareRow(RowSearch& s, const FrameSettings& settings, const Frame& shown, int row, const uint16_t* target,
                bool known)
{
    s.Settings = &settings;
    s.Row = settings.Top + row;
    s.Target = target;
    const uint16_t* was = shown.Cells.data() + row * ScreenColumns;
    for (int c = 0; c < ScreenColumns; ++c) {
        s.Glyph[c] = GlyphOf(static_cast<uint8_t>(target[c]), static_cast<uint8_t>(target[c] >> 8), settings);
        s.Blank[c] = s.Glyph[c] == " ";
        s.Changed[c] = !known || was[c] != target[c];
    }
    FindRenditions(s, shown);
    FindBlankRuns(s);
    ChooseLayers(s);
    FindNextNeeded(s);
}

void Relax(RowSearch& s, int state, int cost, int from, Act action)
{
    if (cost >= s.Costs[state]) return;
    s.Costs[state] = cost;
    s.Links[state] = {from, action};
}

void Finish(RowSearch& s, int cost, int from, Act action)
{
    if (cost >= s.BestCost) return;
    s.BestCost = cost;
    s.Best = {from, action};
}

// Every step the writer may take from one state.
void StepsFrom(RowSearch& s, int layer, int c, int r)
{
    const TerminalStrings& t = s.Settings->Strings;
    int state = StateOf(s, layer, c, r), cost = s.Costs[state];
    if (c == ScreenColumns) {
        Finish(s, cost, state, Act::Skip);
        return;
    }
    int next = s.NextNeeded[layer][c];
    int written = cost + SgrCost(s, r, s.AttrIndex[c]) + static_cast<int>(s.Glyph[c].size());
    Relax(s, StateOf(s, layer, c + 1, s.AttrIndex[c]), written, state, Act::Write);
    if (next == ScreenColumns)
        Finish(s, cost, state, Act::Skip);
    else if (next > c)
        Relax(s, StateOf(s, layer, next, r), cost + MoveCost(s, c, next), state, Act::Skip);
    bool erasesCells = CanErase(*s.Settings) && t.EraseCells.Present;
    if (erasesCells && s.Blank[c] && next < s.RunEnd[c]) {
        int after = s.NextNeeded[layer][s.RunEnd[c]];
        int erased = cost + SgrCost(s, r, s.AttrIndex[c]) + Cost(Numbered(t.EraseCells, s.RunEnd[c] - c));
        if (after == ScreenColumns)
            Finish(s, erased, state, Act::EraseCells);
        else
            Relax(s, StateOf(s, layer, after, s.AttrIndex[c]), erased + MoveCost(s, c, after), state, Act::EraseCells);
    }
    if (layer == 0) {
        int eraseLine = static_cast<int>(t.EraseLine.size());
        for (int l = 1; l < static_cast<int>(s.LayerRendition.size()); ++l)
            Relax(s, StateOf(s, l, c, s.LayerRendition[l]), cost + SgrCost(s, r, s.LayerRendition[l]) + eraseLine,
                  state, Act::EraseLine);
    }
}

// Every state in the order its steps lead: by cell, and at a cell layer 0 first, since
// an erase to the end of the line leads from it to the others at the same cell.
void SearchRow(RowSearch& s, Place cursor)
{
    int layers = static_cast<int>(s.LayerRendition.size()), renditions = static_cast<int>(s.Renditions.size());
    s.Costs.assign(static_cast<size_t>(layers * CursorCells * renditions), Unreachable);
    s.Links.assign(s.Costs.size(), Link{});
    for (int c = 0; c <= s.NextNeeded[0][0]; ++c)
        Relax(s, StateOf(s, 0, c, s.Start), BestMotion(s.Settings->Strings, cursor, CellPlace(s, c)).Cost, -1,
              Act::Enter);
    for (int c = 0; c <= ScreenColumns; ++c)
        for (int layer = 0; layer < layers; ++layer)
            for (int r = 0; r < renditions; ++r)
                if (s.Costs[StateOf(s, layer, c, r)] < Unreachable) StepsFrom(s, layer, c, r);
}

struct Step {
    int From, To;  // states; To is -1 for the plan's last step
    Act Action;
};

// The plan found, from where it enters the row to its end, as bytes.
void EmitRow(const RowSearch& s, std::string& out, Frame& shown)
{
    const FrameSettings& settings = *s.Settings;
    std::vector<Step> steps{{s.Best.From, -1, s.Best.Action}};
    int entry = s.Best.From;
    for (; s.Links[entry].Action != Act::Enter; entry = s.Links[entry].From)
        steps.push_back({s.Links[entry].From, entry, s.Links[entry].Action});
    std::reverse(steps.begin(), steps.end());
    Place cursor{shown.CursorRow, shown.CursorColumn};
    auto moveTo = [&](int column) {
        Append(out, BestMotion(settings.Strings, cursor, CellPlace(s, column)));
        cursor = CellPlace(s, column);
    };
    int rendition = s.Start;
    auto setRendition = [&](int next) {
        out += SgrChange(s.Renditions[rendition], s.Renditions[next]);
        rendition = next;
    };
    moveTo(ColumnOf(s, entry));
    for (const Step& step : steps) {
        int layer = LayerOf(s, step.From), c = ColumnOf(s, step.From);
        switch (step.Action) {
        case Act::Enter: break;
        case Act::Write:
            setRendition(s.AttrIndex[c]);
            out += s.Glyph[c];
            // At the terminal's last column the cursor may wait to wrap: its column is unknown.
            cursor.Column = cursor.Column >= 0 && cursor.Column + 1 < settings.Columns ? cursor.Column + 1 : -1;
            break;
        case Act::Skip:
            if (s.NextNeeded[layer][c] < ScreenColumns) moveTo(s.NextNeeded[layer][c]);
            break;
        case Act::EraseCells: {
            setRendition(s.AttrIndex[c]);
            out += Expand(settings.Strings.EraseCells, s.RunEnd[c] - c);
            int after = s.NextNeeded[layer][s.RunEnd[c]];
            if (after < ScreenColumns) moveTo(after);
            break;
        }
        case Act::EraseLine:
            setRendition(s.LayerRendition[LayerOf(s, step.To)]);
            out += settings.Strings.EraseLine;
            break;
        }
    }
    shown.CursorRow = cursor.Row;
    shown.CursorColumn = cursor.Column;
    shown.SgrAttr = s.Renditions[rendition].Attr;
}

// A move of rows Top to Bottom by one row; Up: each row takes the one below it.
struct BandScroll {
    int Top = 0, Bottom = -1;
    bool Up = false;
    int SavedCells = 0;  // cells the scroll leaves right that would be written otherwise
};

// A scroll that leaves fewer cells right is not tried: the scroll and its margins cost
// about as many bytes as this many cells.
constexpr int MinimumSavedCells = 40;

// What a scroll brings in at the band's edge: blanks in the background of the SGR sent
// before it. Black where the row reaches the black beside a centred screen; else the
// blank the new row shows most, so that those blanks need no writing.
uint8_t ScrollFill(const FrameSettings& settings, const uint16_t* row)
{
    if (!CanErase(settings) || settings.Columns > ScreenColumns) return 0x00;
    return MostFrequentBlank(row, ScreenColumns, 0x00);
}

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
        int filled =
            settings.BackColourErase ? MatchingCells(now(r), BlankRow(ScrollFill(settings, now(r))).data()) : 0;
        scrolledIn[r] = filled - own;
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
int ScrollBand(std::string& out, Frame& shown, const FrameSettings& settings, const uint16_t* cells,
               const BandScroll& band)
{
    static const std::string LineFeed = "\n", ReverseIndex = "\x1bM";
    int scrolledIn = band.Up ? band.Bottom : band.Top;
    uint8_t fill = ScrollFill(settings, cells + scrolledIn * ScreenColumns);
    if (settings.BackColourErase) SetSgr(out, shown, settings.Colours, fill);
    int top = settings.Top + band.Top, bottom = settings.Top + band.Bottom;
    out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
    // Setting the margins moves the cursor home. A line feed on the bottom margin moves
    // the band up, a reverse index on the top margin down; the terminal's own scroll of
    // the region does either wherever the cursor is.
    Motion toMargin = BestMotion(settings.Strings, Place{0, 0}, Place{band.Up ? bottom : top, 0});
    Part step = Once(band.Up ? LineFeed : ReverseIndex);
    Part scroll = Numbered(band.Up ? settings.Strings.ScrollUp : settings.Strings.ScrollDown, 1);
    if (Cost(scroll) < toMargin.Cost + Cost(step)) {
        Append(out, scroll);
    } else {
        Append(out, toMargin);
        Append(out, step);
    }
    // Resetting the margins moves the cursor home again.
    out += "\x1b[r";
    shown.CursorRow = shown.CursorColumn = 0;
    auto row = [&](int r) { return shown.Cells.begin() + r * ScreenColumns; };
    if (band.Up)
        std::copy(row(band.Top + 1), row(band.Bottom + 1), row(band.Top));
    else
        std::copy_backward(row(band.Top), row(band.Bottom), row(band.Bottom + 1));
    std::array<uint16_t, ScreenColumns> blanks = BlankRow(fill);
    std::copy(blanks.begin(), blanks.end(), row(scrolledIn));
    return scrolledIn;
}

// Where an erase leaves the terminal's own colours, the blanks around a centred screen
// are written one by one, in the black that is current.
void PaintSurroundings(std::string& out, const FrameSettings& settings)
{
    auto blanks = [&](int row, int column, int count) {
        if (count > 0) out += AbsoluteMove(Place{row, column}) + std::string(count, ' ');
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

// The terminal cleared: in the blank most of the screen shows where the erase takes our
// colours and the screen fills the terminal, so that those blanks need no writing;
// else in black, the colour around the screen. Answers whether the cleared cells are
// known, which they are where the erase uses our colours.
bool ClearTerminal(std::string& out, Frame& shown, const FrameSettings& settings, const uint16_t* cells)
{
    bool fills = settings.Columns == ScreenColumns && settings.Rows == ScreenRows;
    uint8_t clear = CanErase(settings) && fills ? MostFrequentBlank(cells, ScreenCells, 0x00) : 0x00;
    out += "\x1b[0m" + SgrFor(clear, settings.Colours) + "\x1b[2J";
    shown.SgrAttr = clear;
    if (!settings.BackColourErase) PaintSurroundings(out, settings);
    shown.CursorRow = shown.CursorColumn = -1;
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
        RowSearch search;
        PrepareRow(search, settings, shown, row, target, known[row]);
        SearchRow(search, Place{shown.CursorRow, shown.CursorColumn});
        EmitRow(search, out, shown);
        std::copy(target, target + ScreenColumns, shown.Cells.begin() + row * ScreenColumns);
    }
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
    case ColourMode::TrueColour:
        return "\x1b[" + ForegroundParameters(attr, colours) + ";" + BackgroundParameters(attr, colours) + "m";
    }
    return {};
}

std::string CellGlyph(uint8_t ch, uint8_t attr, const FrameSettings& settings)
{
    return std::string(GlyphOf(ch, attr, settings));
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
        BandScroll band = BestScroll(shown, settings, cells);
        if (band.SavedCells >= MinimumSavedCells) {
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
    }
    out += rows;
    shown = painted;
    shown.Valid = true;
    bool visible = cursor.Visible && cursor.Row >= 0 && cursor.Row < ScreenRows && cursor.Column >= 0 &&
                   cursor.Column < ScreenColumns;
    Place at{settings.Top + cursor.Row, settings.Left + cursor.Column};
    if (visible && (at.Row != shown.CursorRow || at.Column != shown.CursorColumn)) {
        Append(out, BestMotion(settings.Strings, Place{shown.CursorRow, shown.CursorColumn}, at));
        shown.CursorRow = at.Row;
        shown.CursorColumn = at.Column;
    }
    if (shown.CursorShown != (visible ? 1 : 0)) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        shown.CursorShown = visible ? 1 : 0;
    }
    return out;
}

}  // namespace platform::terminal
