#include "platform/terminal/row_plan.h"

#include <algorithm>
#include <vector>

namespace platform::terminal {

namespace {

// What the writer does to get from one state of a row to the next.
enum class Act : uint8_t { Enter, Write, Repeat, Skip, EraseCells, EraseLine };

struct Link {
    int From = -1;
    Act Action = Act::Enter;
    int To = 0;  // Repeat: the cell after the last one repeated
};

constexpr int CursorCells = ScreenColumns + 1;  // where the cursor can be in a row: 0 to 80
constexpr int MaxLayers = 4;

// The search for one row's cheapest bytes, over the cells from left to right. A state
// is the cell the cursor is at (every cell left of it as it must be), the rendition
// last sent, whether the alternate character set is on (where lines are drawn in it)
// and the layer: 0, or one whose erase to the end of the line has left the rest of the
// row blank in that layer's rendition. From a state the writer may write
// the cell (changed or not), repeat it over the run of equal cells that starts there,
// move on to the next cell that needs writing, erase the run of blanks that starts
// there, or erase to the end of the line.
struct RowSearch {
    const FrameSettings* Settings = nullptr;
    Margins Scroll;
    int Row = 0;                        // on the terminal
    const uint16_t* Target = nullptr;   // the row's new cells
    std::vector<Rendition> Renditions;  // the row's attributes, then the one last sent if it is none of them
    int Colours = 0;                    // how many of the renditions are the row's
    int Start = 0;                      // the rendition last sent
    int LineSets = 1;                   // 2 where lines are drawn in the alternate character set
    int StartLineSet = 0;               // whether it is on
    std::array<int, ScreenColumns> AttrIndex{}, BlankEnd{}, SameEnd{};
    std::array<std::string_view, ScreenColumns> Glyph;
    std::array<bool, ScreenColumns> Blank{}, Changed{}, Line{};
    std::vector<int> SgrCosts;
    std::vector<int> SgrLineSets;     // the alternate character set after each rendition change, -1: as it was
    std::vector<int> LayerRendition;  // each layer's blank; layer 0 has none
    std::vector<std::array<int, CursorCells>> NextNeeded;
    std::vector<std::array<int, ScreenColumns>> LastNeededInRun;  // in the run of equal cells from a cell, -1: none
    std::vector<int> MoveCosts;  // between two cells of the row, found once; -1 until then
    std::vector<int> Costs;
    std::vector<Link> Links;
    int BestCost = Unreachable;
    Link Best;
};

int StateOf(const RowSearch& s, int layer, int column, int rendition, int lineSet)
{
    return ((layer * CursorCells + column) * static_cast<int>(s.Renditions.size()) + rendition) * s.LineSets + lineSet;
}

int LayerOf(const RowSearch& s, int state)
{
    return state / s.LineSets / static_cast<int>(s.Renditions.size()) / CursorCells;
}

int ColumnOf(const RowSearch& s, int state)
{
    return state / s.LineSets / static_cast<int>(s.Renditions.size()) % CursorCells;
}

bool Needed(const RowSearch& s, int layer, int c)
{
    if (layer == 0) return s.Changed[c];
    return !(s.Blank[c] && s.AttrIndex[c] == s.LayerRendition[layer]);
}

Place CellPlace(const RowSearch& s, int column) { return {s.Row, s.Settings->Left + column}; }

int MoveCost(RowSearch& s, int from, int to)
{
    int& cost = s.MoveCosts[static_cast<size_t>(from * CursorCells + to)];
    if (cost < 0) cost = BestMotion(s.Settings->Strings, s.Scroll, CellPlace(s, from), CellPlace(s, to)).Cost;
    return cost;
}

int SgrCost(const RowSearch& s, int from, int to) { return s.SgrCosts[from * s.Colours + to]; }

int LineSetAfterSgr(const RowSearch& s, int from, int to, int lineSet)
{
    int after = s.SgrLineSets[static_cast<size_t>(from * s.Colours + to)];
    return after < 0 ? lineSet : after;
}

// What a cell's glyph costs after the rendition change: the alternate character set
// turned on for a line, off for anything else.
int LineSetCost(const RowSearch& s, int lineSet, int c)
{
    if (s.LineSets == 1 || lineSet == s.Line[c]) return 0;
    const TerminalStrings& t = s.Settings->Strings;
    return static_cast<int>(s.Line[c] ? t.LineSetOn.size() : t.LineSetOff.size());
}

const std::string& SgrBetween(const RowSearch& s, int from, int to, std::string& keep)
{
    keep = SgrChange(s.Renditions[from], s.Renditions[to], s.Settings->Colours, s.Settings->Strings);
    return keep;
}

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
    s.SgrCosts.resize(s.Renditions.size() * static_cast<size_t>(s.Colours));
    s.SgrLineSets.resize(s.SgrCosts.size());
    std::string keep;
    for (int from = 0; from < static_cast<int>(s.Renditions.size()); ++from) {
        for (int to = 0; to < s.Colours; ++to) {
            auto i = static_cast<size_t>(from * s.Colours + to);
            s.SgrCosts[i] = static_cast<int>(SgrBetween(s, from, to, keep).size());
            s.SgrLineSets[i] = LineSetAfter(keep, -1, s.Settings->Strings);
        }
    }
}

// Where each run of blanks, and each run of equal cells, that a cell begins ends.
void FindRuns(RowSearch& s)
{
    for (int c = ScreenColumns - 1; c >= 0; --c) {
        bool last = c + 1 == ScreenColumns;
        bool sameNext =
            !last && s.AttrIndex[c + 1] == s.AttrIndex[c] && s.Glyph[c + 1] == s.Glyph[c] && s.Line[c + 1] == s.Line[c];
        s.SameEnd[c] = sameNext ? s.SameEnd[c + 1] : c + 1;
        bool blankNext = !last && s.Blank[c + 1] && s.AttrIndex[c + 1] == s.AttrIndex[c];
        s.BlankEnd[c] = s.Blank[c] ? (blankNext ? s.BlankEnd[c + 1] : c + 1) : c;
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
    Rendition black = RenditionOf(0x00, settings.Colours);
    std::vector<int> blanks(static_cast<size_t>(s.Colours));
    for (int c = 0; c < ScreenColumns; ++c) blanks[static_cast<size_t>(s.AttrIndex[c])] += s.Blank[c];
    for (int i = 0; i < s.Colours; ++i) {
        const Rendition& r = s.Renditions[static_cast<size_t>(i)];
        if (!reachesEdge && !SameRendition(r, black)) blanks[static_cast<size_t>(i)] = 0;
    }
    while (s.LayerRendition.size() < MaxLayers) {
        auto most = std::max_element(blanks.begin(), blanks.end());
        if (most == blanks.end() || *most == 0) break;
        s.LayerRendition.push_back(static_cast<int>(most - blanks.begin()));
        *most = 0;
    }
}

void FindNeeded(RowSearch& s)
{
    s.NextNeeded.resize(s.LayerRendition.size());
    s.LastNeededInRun.resize(s.LayerRendition.size());
    for (size_t layer = 0; layer < s.LayerRendition.size(); ++layer) {
        std::array<int, CursorCells>& next = s.NextNeeded[layer];
        std::array<int, ScreenColumns>& last = s.LastNeededInRun[layer];
        next[ScreenColumns] = ScreenColumns;
        for (int c = ScreenColumns - 1; c >= 0; --c) {
            auto i = static_cast<size_t>(c);
            bool needed = Needed(s, static_cast<int>(layer), c);
            next[i] = needed ? c : next[i + 1];
            int further = c + 1 < s.SameEnd[i] ? last[i + 1] : -1;
            last[i] = further >= 0 ? further : (needed ? c : -1);
        }
    }
}

// A terminal whose line wraps as soon as its last column is written scrolls when
// that is the bottom right cell: that cell is left as it is.
bool Writable(const FrameSettings& settings, int row, int column)
{
    const TerminalStrings& t = settings.Strings;
    bool wrapsAtOnce = t.AutoMargins && !t.NewlineGlitch && t.AutoWrapOff.empty();
    return !(wrapsAtOnce && row == settings.Rows - 1 && column == settings.Columns - 1);
}

void PrepareRow(RowSearch& s, const FrameSettings& settings, const Frame& shown, int row, const uint16_t* target,
                bool known)
{
    s.Settings = &settings;
    s.Scroll = shown.Scroll;
    s.Row = settings.Top + row;
    s.Target = target;
    const uint16_t* was = shown.Cells.data() + row * ScreenColumns;
    s.LineSets = DrawsLines(settings) ? 2 : 1;
    s.StartLineSet = s.LineSets == 2 && shown.LineSet == 1 ? 1 : 0;
    for (int c = 0; c < ScreenColumns; ++c) {
        auto ch = static_cast<uint8_t>(target[c]), attr = static_cast<uint8_t>(target[c] >> 8);
        s.Glyph[c] = GlyphOf(ch, attr, settings);
        s.Line[c] = LineCharOf(ch, attr, settings) != 0;
        s.Blank[c] = s.Glyph[c] == " ";
        s.Changed[c] = (!known || was[c] != target[c]) && Writable(settings, s.Row, settings.Left + c);
    }
    FindRenditions(s, shown);
    FindRuns(s);
    ChooseLayers(s);
    FindNeeded(s);
}

void Relax(RowSearch& s, int state, int cost, int from, Act action, int to = 0)
{
    if (cost >= s.Costs[static_cast<size_t>(state)]) return;
    s.Costs[static_cast<size_t>(state)] = cost;
    s.Links[static_cast<size_t>(state)] = {from, action, to};
}

void Finish(RowSearch& s, int cost, int from, Act action, int to = 0)
{
    if (cost >= s.BestCost) return;
    s.BestCost = cost;
    s.Best = {from, action, to};
}

// Goes on from cell `to` in the rendition: to the end of the row, or on to the next
// cell that needs writing.
void Reach(RowSearch& s, int layer, int to, int rendition, int lineSet, int cost, int from, Act action, int end = 0)
{
    if (to == ScreenColumns)
        Finish(s, cost, from, action, end);
    else
        Relax(s, StateOf(s, layer, to, rendition, lineSet), cost, from, action, end);
}

// The run of equal cells from c repeated up to the last cell in it that needs writing,
// and on to its end where more of the row follows (the cursor is then there), where
// that is shorter than writing the copies. A line is never repeated: what a terminal
// repeats of a character of its alternate set is not the same everywhere.
void RepeatsFrom(RowSearch& s, int layer, int c, int r, int lineSet, int state, int cost)
{
    const ParamString& repeat = s.Settings->Strings.RepeatLast;
    int end = s.SameEnd[c];
    if (!repeat.Present || end - c < 2 || s.Line[c]) return;
    int lastNeeded = std::max(c, s.LastNeededInRun[static_cast<size_t>(layer)][static_cast<size_t>(c)]);
    int attr = s.AttrIndex[c], glyph = static_cast<int>(s.Glyph[c].size());
    int written = cost + SgrCost(s, r, attr) + LineSetCost(s, LineSetAfterSgr(s, r, attr, lineSet), c) + glyph;
    for (int to : {lastNeeded + 1, end}) {
        int copies = to - c - 1;
        if (copies < 1 || Cost(repeat, copies) >= copies * glyph || (to == ScreenColumns && to != lastNeeded + 1))
            continue;
        Reach(s, layer, to, attr, 0, written + Cost(repeat, copies), state, Act::Repeat, to);
    }
}

// Every step the writer may take from one state.
void StepsFrom(RowSearch& s, int layer, int c, int r, int lineSet)
{
    const TerminalStrings& t = s.Settings->Strings;
    int state = StateOf(s, layer, c, r, lineSet), cost = s.Costs[static_cast<size_t>(state)];
    int next = s.NextNeeded[static_cast<size_t>(layer)][static_cast<size_t>(c)];
    if (next == ScreenColumns) {
        Finish(s, cost, state, Act::Skip);
        return;
    }
    int attr = s.AttrIndex[c];
    int written = cost + SgrCost(s, r, attr) + LineSetCost(s, LineSetAfterSgr(s, r, attr, lineSet), c) +
                  static_cast<int>(s.Glyph[c].size());
    if (Writable(*s.Settings, s.Row, s.Settings->Left + c)) {
        Reach(s, layer, c + 1, attr, s.LineSets == 2 && s.Line[c], written, state, Act::Write);
        RepeatsFrom(s, layer, c, r, lineSet, state, cost);
    }
    if (next > c) Relax(s, StateOf(s, layer, next, r, lineSet), cost + MoveCost(s, c, next), state, Act::Skip);
    bool erasesCells = CanErase(*s.Settings) && t.EraseCells.Present;
    if (erasesCells && s.Blank[c] && next < s.BlankEnd[c]) {
        int after = s.NextNeeded[static_cast<size_t>(layer)][static_cast<size_t>(s.BlankEnd[c])];
        int erased = cost + SgrCost(s, r, attr) + Cost(t.EraseCells, s.BlankEnd[c] - c);
        if (after == ScreenColumns)
            Finish(s, erased, state, Act::EraseCells);
        else
            Relax(s, StateOf(s, layer, after, attr, LineSetAfterSgr(s, r, attr, lineSet)),
                  erased + MoveCost(s, c, after), state, Act::EraseCells);
    }
    if (layer == 0) {
        int eraseLine = static_cast<int>(t.EraseLine.size());
        for (int l = 1; l < static_cast<int>(s.LayerRendition.size()); ++l) {
            int blank = s.LayerRendition[static_cast<size_t>(l)];
            Relax(s, StateOf(s, l, c, blank, LineSetAfterSgr(s, r, blank, lineSet)),
                  cost + SgrCost(s, r, blank) + eraseLine, state, Act::EraseLine);
        }
    }
}

// Every state in the order its steps lead: by cell, and at a cell layer 0 first, since
// an erase to the end of the line leads from it to the others at the same cell.
void SearchRow(RowSearch& s, Place cursor)
{
    int layers = static_cast<int>(s.LayerRendition.size()), renditions = static_cast<int>(s.Renditions.size());
    s.MoveCosts.assign(static_cast<size_t>(CursorCells * CursorCells), -1);
    s.Costs.assign(static_cast<size_t>(layers * CursorCells * renditions * s.LineSets), Unreachable);
    s.Links.assign(s.Costs.size(), Link{});
    for (int c = 0; c <= s.NextNeeded[0][0] && c < ScreenColumns; ++c)
        Relax(s, StateOf(s, 0, c, s.Start, s.StartLineSet),
              BestMotion(s.Settings->Strings, s.Scroll, cursor, CellPlace(s, c)).Cost, -1, Act::Enter);
    for (int c = 0; c < ScreenColumns; ++c)
        for (int layer = 0; layer < layers; ++layer)
            for (int r = 0; r < renditions; ++r)
                for (int lineSet = 0; lineSet < s.LineSets; ++lineSet)
                    if (s.Costs[static_cast<size_t>(StateOf(s, layer, c, r, lineSet))] < Unreachable)
                        StepsFrom(s, layer, c, r, lineSet);
}

struct Step {
    int From, To;  // states; To is -1 for the plan's last step
    Link How;
};

// Where the cursor is after `count` characters written from the cell.
Place AfterWriting(const FrameSettings& settings, Place cursor, int count)
{
    if (cursor.Row < 0 || cursor.Column < 0) return {};
    int last = cursor.Column + count - 1;
    if (last + 1 < settings.Columns) return {cursor.Row, last + 1};
    const TerminalStrings& t = settings.Strings;
    if (!t.AutoWrapOff.empty() || !t.AutoMargins) return {cursor.Row, last};
    if (t.NewlineGlitch) return {cursor.Row, -1};
    return {};
}

// The plan found, from where it enters the row to its end, as bytes.
void EmitRow(const RowSearch& s, std::string& out, Frame& shown)
{
    const FrameSettings& settings = *s.Settings;
    std::vector<Step> steps{{s.Best.From, -1, s.Best}};
    int entry = s.Best.From;
    for (; s.Links[static_cast<size_t>(entry)].Action != Act::Enter; entry = s.Links[static_cast<size_t>(entry)].From)
        steps.push_back({s.Links[static_cast<size_t>(entry)].From, entry, s.Links[static_cast<size_t>(entry)]});
    std::reverse(steps.begin(), steps.end());
    Place cursor = CursorOf(shown);
    auto moveTo = [&](int column) {
        Append(out, BestMotion(settings.Strings, s.Scroll, cursor, CellPlace(s, column)));
        cursor = CellPlace(s, column);
    };
    int rendition = s.Start, lineSet = s.StartLineSet;
    std::string keep;
    auto setRendition = [&](int next) {
        out += SgrBetween(s, rendition, next, keep);
        lineSet = LineSetAfterSgr(s, rendition, next, lineSet);
        rendition = next;
    };
    auto glyph = [&](int c) {
        setRendition(s.AttrIndex[c]);
        if (s.LineSets == 2 && lineSet != s.Line[c]) {
            out += s.Line[c] ? settings.Strings.LineSetOn : settings.Strings.LineSetOff;
            lineSet = s.Line[c];
        }
        out += s.Glyph[c];
    };
    moveTo(ColumnOf(s, entry));
    for (const Step& step : steps) {
        int layer = LayerOf(s, step.From), c = ColumnOf(s, step.From);
        const std::array<int, CursorCells>& nextNeeded = s.NextNeeded[static_cast<size_t>(layer)];
        switch (step.How.Action) {
        case Act::Enter: break;
        case Act::Write:
            glyph(c);
            cursor = AfterWriting(settings, cursor, 1);
            break;
        case Act::Repeat:
            glyph(c);
            out += Expand(settings.Strings.RepeatLast, step.How.To - c - 1);
            cursor = AfterWriting(settings, cursor, step.How.To - c);
            break;
        case Act::Skip:
            if (nextNeeded[static_cast<size_t>(c)] < ScreenColumns) moveTo(nextNeeded[static_cast<size_t>(c)]);
            break;
        case Act::EraseCells: {
            setRendition(s.AttrIndex[c]);
            out += Expand(settings.Strings.EraseCells, s.BlankEnd[c] - c);
            int after = nextNeeded[static_cast<size_t>(s.BlankEnd[c])];
            if (after < ScreenColumns) moveTo(after);
            break;
        }
        case Act::EraseLine:
            setRendition(s.LayerRendition[static_cast<size_t>(LayerOf(s, step.To))]);
            out += settings.Strings.EraseLine;
            break;
        }
    }
    shown.CursorRow = cursor.Row;
    shown.CursorColumn = cursor.Column;
    shown.SgrAttr = s.Renditions[static_cast<size_t>(rendition)].Attr;
    if (s.LineSets == 2) shown.LineSet = lineSet;
}

}  // namespace

int ColumnAfterWrite(const FrameSettings& settings, int column)
{
    return AfterWriting(settings, Place{0, column}, 1).Column;
}

void PaintRow(std::string& out, Frame& shown, const FrameSettings& settings, int row, const uint16_t* target,
              bool known)
{
    // The search needs to know whether the alternate character set is on.
    if (DrawsLines(settings) && shown.LineSet < 0) SetLineSet(out, shown, settings, false);
    RowSearch search;
    PrepareRow(search, settings, shown, row, target, known);
    if (search.NextNeeded[0][0] < ScreenColumns) {
        SearchRow(search, CursorOf(shown));
        EmitRow(search, out, shown);
    }
    std::copy(target, target + ScreenColumns, shown.Cells.begin() + row * ScreenColumns);
}

}  // namespace platform::terminal
