#include "platform/host_loop.h"

#include <algorithm>
#include <climits>

#include "platform/host.h"
#include "platform/input_queue.h"

namespace platform {

namespace {

uint64_t LastFrameAt = 0;

bool ShowFrameIfDue()
{
    if (HostScreenShown() && HostMilliseconds() - LastFrameAt < FrameIntervalMs) return false;
    ShowFrame();
    return true;
}

int TimeLeft(uint64_t end, uint64_t now) { return static_cast<int>(std::min<uint64_t>(end - now, INT_MAX)); }

}  // namespace

void ShowFrame()
{
    DrawHostFrame();
    LastFrameAt = HostMilliseconds();
}

// Input that arrived before the wait is handed over first; the screen is drawn
// before, so that the user acts on what the shell shows.
void HostIdle()
{
    ServeHostSignals();
    ShowFrame();
    bool handedOver = false;
    if (DeliverInput(handedOver)) return;
    AwaitHostInput(NoTimeout);
    TakeHostInput(handedOver);
}

void HostPoll()
{
    ServeHostSignals();
    if (ShowFrameIfDue()) AfterWorkFrame();
    bool handedOver = false;
    TakeHostInput(handedOver);
}

// The pause lasts its length however often input or a signal ends a wait early.
void HostDelay(uint32_t milliseconds)
{
    ServeHostSignals();
    ShowFrameIfDue();
    uint64_t end = HostMilliseconds() + milliseconds;
    BeginPause(milliseconds);
    bool handedOver = false;
    for (uint64_t now = HostMilliseconds(); now < end; now = HostMilliseconds()) {
        AwaitHostInput(TimeLeft(end, now));
        TakeHostInput(handedOver);
        ShowFrameIfDue();
    }
}

}  // namespace platform
