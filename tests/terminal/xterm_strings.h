/*
 * Builds by hand the string table that a correct reading of xterm-256color must produce.
 * XtermStrings fills a fresh table on each call, working out the attribute and colour strings in
 * loops, and XtermSettings wraps it with a colour mode for code that takes FrameSettings. Nothing
 * here asks terminfo, so a test can hold the result against what was really read.
 */
#pragma once
// The strings that terminfo gives for xterm-256color (Debian's ncurses-base), as the
// frame writer receives them.

#include <string>

#include "platform/terminal/frame_writer.h"

namespace testing_support {

inline platform::terminal::TerminalStrings XtermStrings()
{
    using namespace platform::terminal;
    // Fields that are not assigned below keep their defaults and so count as missing;
    // LineSetEnable is one, as this terminal needs no enabling string.
    TerminalStrings t;
    t.CarriageReturn = "\r";
    t.LineDown = "\n";
    t.LineUp = "\x1b[A";
    t.CellRight = "\x1b[C";
    t.CellLeft = "\b";
    t.Home = "\x1b[H";
    t.Down = OneNumber("\x1b[", "B");
    t.Up = OneNumber("\x1b[", "A");
    t.Right = OneNumber("\x1b[", "C");
    t.Left = OneNumber("\x1b[", "D");
    // The offset of 1 marks addresses, which terminals count from one. Distances and counts, such
    // as Down or EraseCells, have none.
    t.ToColumn = OneNumber("\x1b[", "G", 1);
    t.ToRow = OneNumber("\x1b[", "d", 1);
    t.Move = TwoNumbers("\x1b[", ";", "H", 1);
    t.EraseLine = "\x1b[K";
    t.ClearScreen = "\x1b[H\x1b[2J";
    t.EraseBelow = "\x1b[J";
    t.EraseCells = OneNumber("\x1b[", "X");
    t.RepeatLast = OneNumber("\x1b[", "b");
    t.ScrollMargins = TwoNumbers("\x1b[", ";", "r", 1);
    t.ScrollUp = OneNumber("\x1b[", "S");
    t.ScrollDown = OneNumber("\x1b[", "T");
    t.Index = "\n";
    t.ReverseIndex = "\x1bM";
    // Mode 69 has to be switched on first: without it xterm takes the sequence ending in "s" as a
    // request to save the cursor.
    t.SideMargins = TwoNumbers("\x1b[?69h\x1b[", ";", "s", 1);
    t.ClearSideMargins = "\x1b[?69l";
    t.AltScreenOn = "\x1b[?1049h\x1b[22;0;0t";
    t.AltScreenOff = "\x1b[?1049l\x1b[23;0;0t";
    t.CursorHidden = "\x1b[?25l";
    t.CursorNormal = "\x1b[?12l\x1b[?25h";
    t.KeypadOn = "\x1b[?1h\x1b=";
    t.KeypadOff = "\x1b[?1l\x1b>";
    t.AutoWrapOff = "\x1b[?7l";
    t.AutoWrapOn = "\x1b[?7h";
    t.Bell = "\a";
    t.LineSetOn = "\x1b(0";
    t.LineSetOff = "\x1b(B";
    // The text is made of pairs, a line-drawing name followed by the character to send for it.
    // Names that are not in it, such as '0' for the block, stay without a character.
    t.LineChars = LineCharsOf("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
    t.AttributesOff = "\x1b(B\x1b[m";
    t.BoldOn = "\x1b[1m";
    t.UnderlineOn = "\x1b[4m";
    t.ReverseOn = "\x1b[7m";
    // sgr where it is shorter than sgr0 and the attributes' own strings, which it is
    // for every attribute.
    for (int modes = 0; modes < 8; ++modes) {
        bool bold = modes & AttributeBold, underline = modes & AttributeUnderline, reverse = modes & AttributeReverse;
        std::string own =
            t.AttributesOff + (bold ? t.BoldOn : "") + (underline ? t.UnderlineOn : "") + (reverse ? t.ReverseOn : "");
        // For bold, sgr takes 9 bytes ("\x1b(B\x1b[0;1m") against 10 for the separate strings.
        // With no attribute at all it would take 7 against 6, so the plain AttributesOff is kept.
        std::string sgr =
            std::string("\x1b(B\x1b[0") + (bold ? ";1" : "") + (underline ? ";4" : "") + (reverse ? ";7" : "") + "m";
        t.Attributes[static_cast<size_t>(modes)] = sgr.size() < own.size() ? sgr : own;
    }
    t.Colours = 16;
    for (int pc = 0; pc < 16; ++pc) {
        // The tables are indexed by PC colour and the sequences carry the ANSI number. PC 1 is
        // ANSI 4, giving "\x1b[34m" and "\x1b[44m"; PC 12 is ANSI 9, whose bit 8 selects the
        // bright forms "\x1b[91m" and "\x1b[101m".
        int ansi = AnsiColour(pc);
        std::string number = std::to_string(ansi & 7);
        t.Foreground[static_cast<size_t>(pc)] = (ansi & 8 ? "\x1b[9" : "\x1b[3") + number + "m";
        t.Background[static_cast<size_t>(pc)] = (ansi & 8 ? "\x1b[10" : "\x1b[4") + number + "m";
    }
    return t;
}

// Settings for a terminal of xterm-256color's strings, in the colour mode.
inline platform::terminal::FrameSettings XtermSettings(platform::terminal::ColourMode colours)
{
    // Settings other than the colours and the strings keep their defaults.
    platform::terminal::FrameSettings settings;
    settings.Colours = colours;
    settings.Strings = XtermStrings();
    return settings;
}

}  // namespace testing_support
