/*
 * Draws text by poking cells into screen memory while the video BIOS holds the cursor and does the
 * scrolling. A write reads the cursor once, tracks column and row in locals and puts the cursor
 * back at the end. The window bounds and the attribute are shared state that InitConsole takes
 * from the screen, so it belongs before other calls. Callers pass 1-based coordinates; the bounds
 * are kept 0-based.
 */
#include "platform/console.h"

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// Window in 0-based screen coordinates.
uint8_t WindowLeft = 0, WindowTop = 0, WindowRight = 79, WindowBottom = 24;
uint8_t Attribute = 0x07;

uint8_t ScreenColumnCount() { return PeekByte(BiosDataSegment, ColumnsOffset); }

uint8_t ScreenRowCount()
{
    // The BIOS stores the last row's number, so 24 gives 25 rows; a stored 0 is taken as no count
    // at all.
    uint8_t rows = static_cast<uint8_t>(PeekByte(BiosDataSegment, RowsOffset) + 1);
    return rows == 1 ? TextScreenRows : rows;
}

void ReadCursor(uint8_t& col, uint8_t& row)
{
    Registers r{};
    r.AH = VideoReadCursor;
    Interrupt(VideoInterrupt, r);
    col = r.DL;
    row = r.DH;
}

void SetCursor(uint8_t col, uint8_t row)
{
    Registers r{};
    r.AH = VideoSetCursorPosition;
    r.DH = row;
    r.DL = col;
    Interrupt(VideoInterrupt, r);
}

// The scrolled area runs from fromRow to the window's bottom: WindowTop moves the whole window,
// the cursor's row only the part below it. The row that comes free is filled with the attribute.
void ScrollWindowRows(uint8_t function, uint8_t fromRow)
{
    Registers r{};
    r.AH = function;
    r.AL = 1;
    r.BH = Attribute;
    r.CH = fromRow;
    r.CL = WindowLeft;
    r.DH = WindowBottom;
    r.DL = WindowRight;
    Interrupt(VideoInterrupt, r);
}

void PutChar(uint8_t c, uint8_t col, uint8_t row)
{
    // A cell is two bytes, character first: column 10 of row 2 on 80 columns is at 2 * (2 * 80 +
    // 10) = 340.
    uint16_t offset = static_cast<uint16_t>(2 * (row * ScreenColumnCount() + col));
    PokeWord(ActiveScreenSegment(), offset, static_cast<uint16_t>(Attribute << 8 | c));
}

void LineEnd(uint8_t& col, uint8_t& row)
{
    col = WindowLeft;
    if (row < WindowBottom)
        ++row;
    else
        ScrollWindowRows(VideoScrollUp, WindowTop);
}

// The driver's own break check: "^C", a line end, an empty keyboard buffer, code 255.
void ActOnBreak(uint8_t& col, uint8_t& row)
{
    if (!BreakRequested()) return;
    SetCursor(col, row);
    // WriteText makes this break check itself, so the request must already be taken by now, or the
    // two would call each other without end.
    WriteText("^C\n");
    ClearKeyboardBuffer();
    ExitProgram(UserBreakExitCode);
}

}  // namespace

void InitConsole()
{
    Registers r{};
    r.AH = VideoReadMode;
    Interrupt(VideoInterrupt, r);
    // The keep-memory flag would make a text mode look like a higher mode number below.
    uint8_t mode = r.AL & ~ModeKeepsMemory;
    // Modes 0 to 3 and 7 are text modes; any other gives way to colour text.
    if (mode > ColorTextMode && mode != MonoTextMode) {
        r = Registers{};
        r.AH = VideoSetMode;
        r.AL = ColorTextMode;
        Interrupt(VideoInterrupt, r);
    }
    WindowLeft = 0;
    WindowTop = 0;
    WindowRight = static_cast<uint8_t>(ScreenColumnCount() - 1);
    WindowBottom = static_cast<uint8_t>(ScreenRowCount() - 1);
    uint8_t col, row;
    ReadCursor(col, row);
    uint16_t offset = static_cast<uint16_t>(2 * (row * ScreenColumnCount() + col) + 1);
    // The odd offset picks the cell's attribute byte; the mask drops blink, so 9Fh becomes 1Fh.
    Attribute = PeekByte(ActiveScreenSegment(), offset) & 0x7F;
}

void SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2)
{
    // Tested before the first bound changes, so a refused rectangle leaves both window and cursor
    // as they were.
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > ScreenColumnCount() || y2 > ScreenRowCount()) return;
    WindowLeft = static_cast<uint8_t>(x1 - 1);
    WindowTop = static_cast<uint8_t>(y1 - 1);
    WindowRight = static_cast<uint8_t>(x2 - 1);
    WindowBottom = static_cast<uint8_t>(y2 - 1);
    SetCursor(WindowLeft, WindowTop);
}

uint8_t WhereX()
{
    uint8_t col, row;
    ReadCursor(col, row);
    return static_cast<uint8_t>(col - WindowLeft + 1);
}

uint8_t WhereY()
{
    uint8_t col, row;
    ReadCursor(col, row);
    return static_cast<uint8_t>(row - WindowTop + 1);
}

void GotoXY(uint8_t x, uint8_t y)
{
    // Worked out as int, so a large x or y cannot wrap round to a cell inside the window.
    int col = WindowLeft + x - 1, row = WindowTop + y - 1;
    if (x < 1 || y < 1 || col > WindowRight || row > WindowBottom) return;
    SetCursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
}

void TextColor(uint8_t foreground) { Attribute = static_cast<uint8_t>((Attribute & 0xF0) | (foreground & 0x0F)); }

void TextBackground(uint8_t background)
{
    // 8Fh keeps the blink bit and the foreground: 07h with background 1 becomes 17h.
    Attribute = static_cast<uint8_t>((Attribute & 0x8F) | (background & 0x07) << 4);
}

uint8_t TextAttr() { return Attribute; }

void WriteText(std::string_view text)
{
    uint8_t col, row;
    ReadCursor(col, row);
    ActOnBreak(col, row);
    for (char ch : text) {
        auto c = static_cast<uint8_t>(ch);
        if (c == '\n') {
            LineEnd(col, row);
        } else if (c == '\r') {
            col = WindowLeft;
        } else {
            PutChar(c, col, row);
            // The last column wraps at once, so a line that fills the window's width and then has
            // '\n' moves down two rows.
            if (col < WindowRight)
                ++col;
            else
                LineEnd(col, row);
        }
    }
    SetCursor(col, row);
    HostConsoleOutput(text);
}

void InsertLine()
{
    uint8_t col, row;
    ReadCursor(col, row);
    ScrollWindowRows(VideoScrollDown, row);
}

void DeleteLine()
{
    uint8_t col, row;
    ReadCursor(col, row);
    ScrollWindowRows(VideoScrollUp, row);
}

bool KeyPressed()
{
    HostPoll();
    Registers r{};
    r.AH = KeyboardKeyWaiting;
    Interrupt(KeyboardInterrupt, r);
    return !(r.Flags & ZeroFlag);
}

void Tone(uint32_t hertz)
{
    // Below 19 Hz the divisor would not fit the timer's 16 bits.
    if (hertz <= 18) return;
    uint32_t divisor = TimerClock / hertz;
    OutPort(TimerControlPort, Channel2SquareWave);
    // The timer takes the divisor low byte first, then the high byte.
    OutPort(TimerChannel2Port, static_cast<uint8_t>(divisor));
    OutPort(TimerChannel2Port, static_cast<uint8_t>(divisor >> 8));
    // Only the gate bits are added, as the port's other bits serve other purposes; the tone lasts
    // until Silence.
    OutPort(SpeakerPort, InPort(SpeakerPort) | SpeakerGates);
}

void Silence() { OutPort(SpeakerPort, InPort(SpeakerPort) & ~SpeakerGates); }

void Delay(uint32_t milliseconds) { HostDelay(milliseconds); }

}  // namespace platform
