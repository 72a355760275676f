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
int KeysWaiting = 0, ChangesWaiting = 0;

void SetDriver(const MouseSample& sample)
{
    MouseDriver.Buttons = sample.Buttons;
    MouseDriver.X = sample.X;
    MouseDriver.Y = sample.Y;
}

Pending* NewestChange()
{
    for (size_t i = QueueLength; i > 0; --i)
        if (!Queue[i - 1].IsKey) return &Queue[i - 1];
    return nullptr;
}

void Append(const Pending& entry)
{
    Queue[QueueLength++] = entry;
    if (entry.IsKey)
        ++KeysWaiting;
    else
        ++ChangesWaiting;
}

void RemoveFirst()
{
    if (Queue[0].IsKey)
        --KeysWaiting;
    else
        --ChangesWaiting;
    std::copy(Queue.begin() + 1, Queue.begin() + static_cast<std::ptrdiff_t>(QueueLength), Queue.begin());
    --QueueLength;
}

}  // namespace

void InitInputQueue()
{
    QueueLength = 0;
    KeysWaiting = 0;
    ChangesWaiting = 0;
}

void TakeKey(uint16_t code, uint8_t shiftFlags)
{
    if (KeysWaiting < PendingKeys) Append({true, code, shiftFlags, {}});
}

void TakeMouse(const MouseSample& sample)
{
    Pending* newest = NewestChange();
    uint16_t buttons = newest != nullptr ? newest->Sample.Buttons : MouseDriver.Buttons;
    if (sample.Buttons == buttons && newest == nullptr)
        SetDriver(sample);
    else if (sample.Buttons == buttons || ChangesWaiting == PendingButtonChanges)
        newest->Sample = sample;
    else
        Append({false, 0, 0, sample});
}

bool DeliverInput(bool& handedOver)
{
    if (handedOver || QueueLength == 0) return false;
    if (Queue[0].IsKey) {
        while (QueueLength > 0 && Queue[0].IsKey) {
            PushKey(Queue[0].Code, Queue[0].ShiftFlags);
            RemoveFirst();
        }
    } else {
        SetDriver(Queue[0].Sample);
        RemoveFirst();
    }
    handedOver = true;
    return true;
}

}  // namespace platform
