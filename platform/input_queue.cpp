#include "platform/input_queue.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/bios.h"

namespace platform {

namespace {

struct Pending {
    bool IsKey = false;
    uint16_t Code = 0;
    uint8_t ShiftFlags = 0;
    MouseSample Sample;
};

std::array<Pending, PendingButtonChanges + PendingKeys> Queue;
size_t QueueLength = 0;
int KeysWaiting = 0, StatesWaiting = 0;

void SetDriver(const MouseSample& sample)
{
    MouseDriver.Buttons = sample.Buttons;
    MouseDriver.X = sample.X;
    MouseDriver.Y = sample.Y;
}

void Append(const Pending& entry)
{
    Queue[QueueLength++] = entry;
    if (entry.IsKey)
        ++KeysWaiting;
    else
        ++StatesWaiting;
}

void Remove(size_t at)
{
    if (Queue[at].IsKey)
        --KeysWaiting;
    else
        --StatesWaiting;
    auto first = Queue.begin() + static_cast<std::ptrdiff_t>(at);
    std::copy(first + 1, Queue.begin() + static_cast<std::ptrdiff_t>(QueueLength), first);
    --QueueLength;
}

// A mouse state that may take the next one's place: nothing came after it.
Pending* NewestIfState()
{
    return QueueLength > 0 && !Queue[QueueLength - 1].IsKey ? &Queue[QueueLength - 1] : nullptr;
}

// Room for one more state behind a key. Of two states side by side, the earlier
// goes, the later holds what the mouse was after both: the newest such pair, so
// that what the shell sees first stays as it came. With a key between every two
// states, the oldest goes. No state passes a key either way.
void MakeRoomForAState()
{
    for (size_t i = QueueLength - 1; i > 0; --i) {
        if (!Queue[i].IsKey && !Queue[i - 1].IsKey) {
            Remove(i - 1);
            return;
        }
    }
    size_t oldest = 0;
    while (Queue[oldest].IsKey) ++oldest;
    Remove(oldest);
}

}  // namespace

void InitInputQueue()
{
    QueueLength = 0;
    KeysWaiting = 0;
    StatesWaiting = 0;
}

void TakeKey(uint16_t code, uint8_t shiftFlags)
{
    if (KeysWaiting < PendingKeys) Append({true, code, shiftFlags, {}});
}

void TakeMouse(const MouseSample& sample)
{
    Pending* newest = NewestIfState();
    bool full = StatesWaiting == PendingButtonChanges;
    if (newest != nullptr && (sample.Buttons == newest->Sample.Buttons || full)) {
        newest->Sample = sample;
    } else if (QueueLength == 0 && sample.Buttons == MouseDriver.Buttons) {
        SetDriver(sample);
    } else {
        if (full) MakeRoomForAState();
        Append({false, 0, 0, sample});
    }
}

bool DeliverInput(bool& handedOver)
{
    if (handedOver || QueueLength == 0) return false;
    if (Queue[0].IsKey) {
        while (QueueLength > 0 && Queue[0].IsKey) {
            PushKey(Queue[0].Code, Queue[0].ShiftFlags);
            Remove(0);
        }
    } else {
        SetDriver(Queue[0].Sample);
        Remove(0);
    }
    handedOver = true;
    return true;
}

}  // namespace platform
