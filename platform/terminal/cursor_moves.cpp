/*
 * Finds the cheapest cursor motion by pricing the candidates before any bytes are written. A Part
 * only points at one of the terminal's strings and says how to use it; BestMotion compares the
 * absolute move with each pairing of a vertical and a horizontal way, and Append then writes the
 * chosen parts in order. The strings must therefore outlive the motion.
 */
#include "platform/terminal/cursor_moves.h"

namespace platform::terminal {

namespace {

const Part Unavailable{nullptr, nullptr, 0, 0, false};

// n cells or rows with the single step repeated or with the numbered string, the shorter.
Part Steps(const std::string& one, const ParamString& many, int n)
{
    // An empty string means the terminal lacks the step; counted as available it would cost 0 and
    // always win. A three-byte step taken 4 times costs 12, so a numbered string costing 4 is
    // chosen.
    Part repeated{&one, nullptr, n, 0, !one.empty()};
    Part numbered = Numbered(many, n);
    return Cost(repeated) <= Cost(numbered) ? repeated : numbered;
}

Part Relative(const std::string& forward, const ParamString& forwardBy, const std::string& back,
              const ParamString& backBy, int distance)
{
    // No distance gives an empty part, which is available and costs 0, unlike Unavailable.
    if (distance == 0) return {};
    return distance > 0 ? Steps(forward, forwardBy, distance) : Steps(back, backBy, -distance);
}

// Whether a step from one row to the other stays clear of the margin it would stop at.
bool InsideMargins(const Margins& m, int from, int to)
{
    if (m.Top < 0 || m.Bottom < 0) return false;
    // Only crossing a margin from its inner side counts. With margins 5 and 10, going from 8 to 12
    // is refused, but 12 to 14 is allowed because it starts below the bottom margin.
    if (to > from) return !(from <= m.Bottom && to > m.Bottom);
    return !(from >= m.Top && to < m.Top);
}

Part Vertical(const TerminalStrings& t, const Margins& m, Place from, Place to)
{
    if (from.Row == to.Row) return {};
    if (from.Row < 0 || !InsideMargins(m, from.Row, to.Row)) return Unavailable;
    return Relative(t.LineDown, t.Down, t.LineUp, t.Up, to.Row - from.Row);
}

Part Absolute(const TerminalStrings& t, Place to)
{
    Part move = Numbered(t.Move, to.Row, to.Column);
    if (to.Row == 0 && to.Column == 0) {
        Part home = Once(t.Home);
        if (Cost(home) < Cost(move)) return home;
    }
    return move;
}

// One missing part lifts the sum to Unreachable or more, and three of them still fit in an int.
int Total(const Part (&parts)[3]) { return Cost(parts[0]) + Cost(parts[1]) + Cost(parts[2]); }

}  // namespace

int Cost(const Part& p)
{
    if (!p.Available) return Unreachable;
    if (p.Repeated != nullptr) return static_cast<int>(p.Repeated->size()) * p.Count;
    if (p.Numbered != nullptr) return Cost(*p.Numbered, p.Count, p.Second);
    return 0;
}

void Append(std::string& out, const Part& p)
{
    for (int i = 0; p.Repeated != nullptr && i < p.Count; ++i) out += *p.Repeated;
    if (p.Numbered != nullptr) out += Expand(*p.Numbered, p.Count, p.Second);
}

Part Once(const std::string& s) { return {&s, nullptr, 1, 0, !s.empty()}; }

Part Numbered(const ParamString& s, int first, int second) { return {nullptr, &s, first, second, s.Present}; }

// Vertical moves keep the column; a carriage return goes to the first one.
Motion BestMotion(const TerminalStrings& t, const Margins& margins, Place from, Place to)
{
    // Unknown places are -1 and must not pass for a cursor that has already arrived.
    if (from.Row == to.Row && from.Column == to.Column && from.Row >= 0 && from.Column >= 0) return {};
    Motion best{{Absolute(t, to), {}, {}}, 0};
    best.Cost = Total(best.Parts);
    const Part verticals[] = {Vertical(t, margins, from, to), Numbered(t.ToRow, to.Row)};
    // Counted from column 0, where the carriage return has put the cursor, so the old column need
    // not be known.
    Part columnSteps = to.Column == 0 ? Part{} : Steps(t.CellRight, t.Right, to.Column);
    const Part horizontals[][2] = {
        {{},
         from.Column >= 0 ? Relative(t.CellRight, t.Right, t.CellLeft, t.Left, to.Column - from.Column) : Unavailable},
        {{}, Numbered(t.ToColumn, to.Column)},
        {Once(t.CarriageReturn), columnSteps},
    };
    for (const Part& vertical : verticals) {
        for (const auto& h : horizontals) {
            // The carriage return goes first and the horizontal steps last, around the vertical
            // move.
            Motion m{{h[0], vertical, h[1]}, 0};
            m.Cost = Total(m.Parts);
            // On a tie the earlier candidate stays, the absolute move first of all. If no way is
            // available, that move is returned with Cost at Unreachable.
            if (m.Cost < best.Cost) best = m;
        }
    }
    return best;
}

void Append(std::string& out, const Motion& m)
{
    for (const Part& p : m.Parts) Append(out, p);
}

}  // namespace platform::terminal
