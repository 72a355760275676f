/*
 * The shell's own waits drive the script: HostIdle applies one queued item per call, HostDelay at
 * most one mouse item while a button is held, and both let the shared input queue go first. The
 * clock moves only by the lengths passed to HostDelay, so tone records have exact times. The
 * queue, clock and records are file-wide state that lasts from one Boot to the next.
 */
#include "platform/headless/headless_host.h"

#include <deque>

#include "platform/dos.h"
#include "platform/error_tone.h"
#include "platform/host.h"
#include "platform/input_queue.h"
#include "platform/memory.h"

namespace platform::headless {

namespace {

struct QueuedItem {
    enum Kind { Key, Mouse, Action } What;
    // The key code for a Key item, the button mask for a Mouse item.
    uint16_t Code = 0;
    uint8_t Flags = 0;
    int Column = 0, Row = 0;
    std::function<void()> Run;
};

std::deque<QueuedItem> Queue;
uint64_t Clock = 0;
std::vector<ToneRecord> ToneLog;
std::string ConsoleText;
int Idles = 0;

void Apply(QueuedItem& item)
{
    switch (item.What) {
    case QueuedItem::Key: PushKey(item.Code, item.Flags); break;
    case QueuedItem::Mouse:
        MouseDriver.Buttons = item.Code;
        MouseDriver.X = MouseUnitsOfCell(item.Column);
        MouseDriver.Y = MouseUnitsOfCell(item.Row);
        break;
    case QueuedItem::Action: item.Run(); break;
    }
}

// A change of pitch closes the previous record: 880 Hz at 0, a pause of 60, then 440 Hz gives the
// first a Length of 60. The same pitch again adds nothing, and silence before the first tone is
// not recorded.
void LogTone(uint32_t hertz)
{
    if (!ToneLog.empty()) {
        ToneRecord& last = ToneLog.back();
        if (last.Hertz == hertz) return;
        last.Length = Clock - last.Start;
    }
    if (ToneLog.empty() && hertz == 0) return;
    ToneLog.push_back({hertz, Clock, 0});
}

// Row 2, column 3 gives 2 * (80 + 2) = 164; its attribute is the byte at 165.
uint16_t CellOffset(int row, int column) { return static_cast<uint16_t>(2 * ((row - 1) * 80 + (column - 1))); }

}  // namespace

void Boot(const MachineSetup& setup)
{
    CloseAllFiles();
    ResetMachine(setup);
    InitInputQueue();
    Queue.clear();
    Clock = 0;
    ToneLog.clear();
    ConsoleText.clear();
    Idles = 0;
}

MachineSetup SetupFor(Adapter adapter)
{
    MachineSetup setup;
    setup.Display = adapter;
    setup.VideoMode = adapter == Adapter::Mda ? 7 : 3;
    setup.RowByte = adapter == Adapter::Mda || adapter == Adapter::Cga ? 0 : 24;
    return setup;
}

void QueueKey(uint16_t code, uint8_t shiftFlags) { Queue.push_back({QueuedItem::Key, code, shiftFlags, 0, 0, {}}); }

void QueueMouse(uint16_t buttons, int column, int row)
{
    Queue.push_back({QueuedItem::Mouse, buttons, 0, column, row, {}});
}

void QueueClick(int column, int row, uint16_t button)
{
    // Two items, so that press and release arrive in separate calls and the shell can see the
    // button down.
    QueueMouse(button, column, row);
    QueueMouse(0, column, row);
}

void QueueAction(std::function<void()> action) { Queue.push_back({QueuedItem::Action, 0, 0, 0, 0, std::move(action)}); }

std::size_t QueuedInput() { return Queue.size(); }

void TypeAhead(uint16_t code, uint8_t shiftFlags) { PushKey(code, shiftFlags); }

uint8_t CharAt(int row, int column) { return PeekByte(ActiveScreenSegment(), CellOffset(row, column)); }

uint8_t AttrAt(int row, int column)
{
    return PeekByte(ActiveScreenSegment(), static_cast<uint16_t>(CellOffset(row, column) + 1));
}

std::string RowText(int row, int firstColumn, int lastColumn)
{
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column) text += static_cast<char>(CharAt(row, column));
    return text;
}

void SetCell(int row, int column, uint8_t ch, uint8_t attr)
{
    PokeWord(ActiveScreenSegment(), CellOffset(row, column), static_cast<uint16_t>(attr << 8 | ch));
}

uint16_t CursorShape()
{
    return static_cast<uint16_t>(PeekByte(BiosDataSegment, CursorStartLineOffset) << 8 |
                                 PeekByte(BiosDataSegment, CursorEndLineOffset));
}

uint64_t Now() { return Clock; }

std::vector<ToneRecord> Tones()
{
    std::vector<ToneRecord> tones = ToneLog;
    // Only the copy gets the running length; the log keeps 0 until the next change, so a later
    // call measures afresh.
    if (!tones.empty() && tones.back().Hertz != 0) tones.back().Length = Clock - tones.back().Start;
    return tones;
}

int BeepCount()
{
    int count = 0;
    for (const ToneRecord& tone : ToneLog) count += tone.Hertz == BeepHighHz;
    return count;
}

const std::string& ConsoleOutput() { return ConsoleText; }

int IdleCalls() { return Idles; }

}  // namespace platform::headless

namespace platform {

using namespace headless;

void HostStart() {}

// What a test took into the hosts' shared input queue (TakeKey, TakeMouse) is handed
// over as the hosts for users hand it over: one step in each call, before the script.
void HostIdle()
{
    ++Idles;
    bool handedOver = false;
    if (DeliverInput(handedOver)) return;
    if (Queue.empty()) throw InputExhausted();
    // Taken off the queue before it runs, since an action may queue more input or call Boot, and
    // either changes the deque.
    QueuedItem item = std::move(Queue.front());
    Queue.pop_front();
    Apply(item);
}

void HostPoll()
{
    bool handedOver = false;
    DeliverInput(handedOver);
}

// A hand holding a mouse button moves on while the shell pauses, so that a held button
// on a repeat zone can be released; keys and new presses wait for the next idle call.
void HostDelay(uint32_t milliseconds)
{
    Clock += milliseconds;
    bool handedOver = false;
    if (DeliverInput(handedOver)) return;
    // After a QueueClick, an idle call applies the press and a following pause the release; with
    // no button held, the front item stays for HostIdle.
    if (MouseDriver.Buttons != 0 && !Queue.empty() && Queue.front().What == QueuedItem::Mouse) {
        Apply(Queue.front());
        Queue.pop_front();
    }
}

uint64_t HostMilliseconds() { return Clock; }

void HostTone(uint32_t hertz) { LogTone(hertz); }

void HostSilence() { LogTone(0); }

void HostConsoleOutput(std::string_view cp437Text) { ConsoleText += cp437Text; }

void HostRestore() {}

void HostExit(int code) { throw ProgramEnded{code}; }

}  // namespace platform
