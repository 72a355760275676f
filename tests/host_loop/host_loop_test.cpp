// The hosts' shared loop on a host of the test's own: a clock that only the waits move,
// input that cuts a wait short at set times, and a log of what the loop asked for.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host_loop.h"
#include "platform/input_queue.h"
#include "tests/support/named_case.h"

namespace {

// All state of the test's host sits in one struct, so StartAt resets it with a single assignment.
// Log keeps the loop's calls in order, Frames just the times of drawing.
struct TestHost {
    uint64_t Clock = 0;
    bool ScreenShown = false;
    std::vector<uint64_t> InputAt;  // times at which input arrives and ends a wait
    bool InputRead = false;         // the host has read input the shell has not had
    std::vector<std::string> Log;
    std::vector<uint64_t> Frames;
};

TestHost Host;

void Note(const std::string& entry) { Host.Log.push_back(entry); }

}  // namespace

namespace platform {

uint64_t HostMilliseconds() { return Host.Clock; }

// A handedOver that is already true refuses the input and leaves it waiting. Input that is handed
// over is gone, so the next call returns false.
bool DeliverInput(bool& handedOver)
{
    Note("deliver");
    if (handedOver || !Host.InputRead) return false;
    Host.InputRead = false;
    handedOver = true;
    return true;
}

void ServeHostSignals() { Note("signals"); }

bool HostScreenShown() { return Host.ScreenShown; }

void DrawHostFrame()
{
    Note("frame " + std::to_string(Host.Clock));
    Host.Frames.push_back(Host.Clock);
    Host.ScreenShown = true;
}

// Moves the clock to the first input strictly between now and the end of the wait, else to the end
// itself; input exactly at the end cuts nothing short. From 1010 with 90 ms, {1010, 1045, 1050}
// stops at 1045. InputAt must be in rising order, because the first match is taken, not the
// earliest.
void AwaitHostInput(int timeoutMs)
{
    Note(timeoutMs == NoTimeout ? "wait" : "wait " + std::to_string(timeoutMs));
    EXPECT_GE(timeoutMs, NoTimeout);
    uint64_t end = timeoutMs == NoTimeout ? UINT64_MAX : Host.Clock + static_cast<uint64_t>(timeoutMs);
    for (uint64_t at : Host.InputAt) {
        if (at > Host.Clock && at < end) {
            Host.Clock = at;
            Host.InputRead = true;
            return;
        }
    }
    // Such a wait would never end: the clock runs out instead, and the test goes on.
    if (timeoutMs == NoTimeout) ADD_FAILURE() << "a wait without a limit, and no input comes";
    Host.Clock = end;
}

// Unlike DeliverInput, this takes the input even when handedOver is already true, and it never
// sets the flag back to false.
void TakeHostInput(bool& handedOver)
{
    Note("take");
    if (Host.InputRead) handedOver = true;
    Host.InputRead = false;
}

void AfterWorkFrame() { Note("after frame"); }

void BeginPause(uint32_t milliseconds) { Note("pause " + std::to_string(milliseconds)); }

}  // namespace platform

namespace {

using Log = std::vector<std::string>;

// The screen was last drawn at frameAt, and shown since; the clock then reads now.
void StartAt(uint64_t frameAt, uint64_t now)
{
    // The loop's memory of its last frame lies outside Host, so ShowFrame has to set it at
    // frameAt. The traces of that drawing are cleared afterwards. A test sets ScreenShown,
    // InputRead and InputAt after this call, since the assignment wipes them.
    Host = TestHost{};
    Host.Clock = frameAt;
    platform::ShowFrame();
    Host.Clock = now;
    Host.Log.clear();
    Host.Frames.clear();
}

struct WorkCase {
    const char* Name;
    uint64_t Start;  // the last frame was drawn at 1000
    bool ScreenShown;
    uint64_t Step;  // the work between two polls
    int Polls;
    std::vector<uint64_t> Frames;
};
using testing_support::PrintTo;

class Work : public ::testing::TestWithParam<WorkCase> {};

TEST_P(Work, DrawsTheScreenAtMostOncePerIntervalAndAtOnceWhenItIsNotShown)
{
    const WorkCase& c = GetParam();
    StartAt(1000, c.Start);
    Host.ScreenShown = c.ScreenShown;
    for (int i = 0; i < c.Polls; ++i) {
        platform::HostPoll();
        Host.Clock += c.Step;
    }
    EXPECT_EQ(Host.Frames, c.Frames);
    int lettingRun = 0;
    for (size_t i = 0; i < Host.Log.size(); ++i) {
        if (Host.Log[i] != "after frame") continue;
        ++lettingRun;
        // With position 0, rfind matches at the front of the string or not at all, which makes
        // this a prefix test.
        EXPECT_EQ(Host.Log[i - 1].rfind("frame ", 0), 0u) << "the host is let run right after a frame";
    }
    EXPECT_EQ(lettingRun, static_cast<int>(c.Frames.size()));
}

// The interval these cases pin down is 30 ms: polls up to 1029 draw nothing after the frame at
// 1000, a poll at 1030 does. Every 7 ms from 1001, the first poll late enough is 1036, and the
// next interval counts from there, so 1064 is too early and 1071 draws. In ScreenGivenBack the
// poll at 1005 draws at once, and the last poll, at 1033, is only 28 ms later.
INSTANTIATE_TEST_SUITE_P(HostLoop, Work,
                         ::testing::Values(WorkCase{"PollsEverySevenMs", 1001, true, 7, 12, {1036, 1071}},
                                           WorkCase{"PollsEveryInterval", 1030, true, 30, 3, {1030, 1060, 1090}},
                                           WorkCase{"ManyPollsInOneMs", 1030, true, 0, 5, {1030}},
                                           WorkCase{"PollsWithinTheInterval", 1001, true, 1, 29, {}},
                                           WorkCase{"ScreenGivenBack", 1005, false, 7, 5, {1005}}),
                         testing_support::CaseName());

struct PauseCase {
    const char* Name;
    uint64_t Start;  // the last frame was drawn at 1000
    uint32_t Milliseconds;
    std::vector<uint64_t> InputAt;
    Log Expected;
    uint64_t End;
};

class Pause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pause, LastsItsLengthWhileInputIsTakenAndFramesComeAtTheirPace)
{
    const PauseCase& c = GetParam();
    StartAt(1000, c.Start);
    Host.InputAt = c.InputAt;
    platform::HostDelay(c.Milliseconds);
    EXPECT_EQ(Host.Log, c.Expected);
    EXPECT_EQ(Host.Clock, c.End);
}

// A wait's timeout is an int and UINT32_MAX is 2 * INT_MAX + 1, so this pause takes two waits of
// the longest length and one of 1 ms.
constexpr uint32_t LongestPause = UINT32_MAX;
const std::string LongestWait = "wait " + std::to_string(INT_MAX);

// Each wait asks for what is left of the pause, and a frame follows it only when 30 ms have passed
// since the last one. In InputCutsWaitsShort, input at 1010 leaves 90 ms and no frame is due; 1045
// draws and leaves 55; 1050 is 5 ms after that frame and leaves 50; 1100 draws again.
INSTANTIATE_TEST_SUITE_P(
    HostLoop, Pause,
    ::testing::Values(
        PauseCase{"Quiet", 1000, 100, {}, {"signals", "pause 100", "wait 100", "take", "frame 1100"}, 1100},
        PauseCase{"InputCutsWaitsShort",
                  1000,
                  100,
                  {1010, 1045, 1050},
                  {"signals", "pause 100", "wait 100", "take", "wait 90", "take", "frame 1045", "wait 55", "take",
                   "wait 50", "take", "frame 1100"},
                  1100},
        PauseCase{
            "AfterWorkWithTheFrameDue", 1040, 20, {}, {"signals", "frame 1040", "pause 20", "wait 20", "take"}, 1060},
        PauseCase{"None", 1000, 0, {}, {"signals", "pause 0"}, 1000},
        PauseCase{"LongerThanOneWaitCanBe",
                  1000,
                  LongestPause,
                  {},
                  {"signals", "pause " + std::to_string(LongestPause), LongestWait, "take",
                   "frame " + std::to_string(1000ull + INT_MAX), LongestWait, "take",
                   "frame " + std::to_string(1000ull + 2ull * INT_MAX), "wait 1", "take"},
                  1000ull + LongestPause}),
    testing_support::CaseName());

struct IdleCase {
    const char* Name;
    bool InputRead;
    Log Expected;
};

class Idle : public ::testing::TestWithParam<IdleCase> {};

// The screen is drawn whenever the shell waits for the user, however recent the last frame.
TEST_P(Idle, DrawsTheScreenThenWaitsOnlyWhenNoInputIsThere)
{
    const IdleCase& c = GetParam();
    StartAt(1000, 1010);
    Host.InputRead = c.InputRead;
    // Ends the wait without a limit in the NoInput case; with no such entry AwaitHostInput would
    // report a failure.
    Host.InputAt = {1500};
    platform::HostIdle();
    EXPECT_EQ(Host.Log, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(HostLoop, Idle,
                         ::testing::Values(IdleCase{"InputRead", true, {"signals", "frame 1010", "deliver"}},
                                           IdleCase{
                                               "NoInput", false, {"signals", "frame 1010", "deliver", "wait", "take"}}),
                         testing_support::CaseName());

TEST(HostLoop, AFrameDrawnOutsideTheLoopStartsTheInterval)
{
    // At 1060 the poll is 60 ms after the first frame but only 20 ms after the one ShowFrame drew
    // at 1040, so it must not draw.
    StartAt(1000, 1040);
    platform::ShowFrame();
    Host.Clock = 1060;
    platform::HostPoll();
    EXPECT_EQ(Host.Frames, (std::vector<uint64_t>{1040}));
}

}  // namespace
