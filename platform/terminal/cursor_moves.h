#pragma once
// The shortest way the terminal offers from one cell to another, and what it costs:
// its absolute move, or a carriage return, a vertical and a horizontal step, each
// from the terminal's own strings, repeated or with a count, whichever is shorter.

#include <string>

#include "platform/terminal/terminal_strings.h"

namespace platform::terminal {

// A terminal cell, 0-based; -1 where unknown.
struct Place {
    int Row = -1, Column = -1;
};

// The rows between the terminal's scroll margins (csr). A step down stops at the
// bottom margin (or, as a line feed, scrolls there), a step up at the top one, so no
// relative move may cross them. -1: unknown, and no relative move up or down is safe.
struct Margins {
    int Top = -1, Bottom = -1;
};

// Part of a motion: a string said Count times, or a string with numbers.
struct Part {
    const std::string* Repeated = nullptr;
    const ParamString* Numbered = nullptr;
    int Count = 0, Second = 0;
    bool Available = true;
};

// Up to three parts said one after the other; nothing where the cursor is there already.
struct Motion {
    Part Parts[3];
    int Cost = 0;
};

constexpr int Unreachable = 1 << 24;

int Cost(const Part& p);
void Append(std::string& out, const Part& p);
Part Once(const std::string& s);
Part Numbered(const ParamString& s, int first, int second = 0);

Motion BestMotion(const TerminalStrings& t, const Margins& margins, Place from, Place to);
void Append(std::string& out, const Motion& m);

}  // namespace platform::terminal
