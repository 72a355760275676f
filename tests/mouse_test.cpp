/*
 * Checks driver detection, pointer visibility, state reads and the wait for button release against
 * the headless host's simulated mouse driver. A test boots the machine or starts the shell, sets
 * the driver's state or queues mouse events, then compares the input globals with the driver's
 * call counters. The counters matter as much as the results, since several rules here are about
 * not calling the driver at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "input/events.h"
#include "input/mouse.h"
#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "platform/memory.h"
#include "shell/startup.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"

namespace {

using namespace platform::headless;
using platform::Counters;
using platform::MouseDriver;
using testing_support::ExitCodeOf;
using testing_support::PrintTo;
using testing_support::StartShell;

struct VectorCase {
    const char* Name;
    uint16_t Segment, Offset;
    uint8_t FirstByte;
    bool Present;
};

class MouseVector : public ::testing::TestWithParam<VectorCase> {};

// The interrupt 33h vector sits at 0000:00CC, four bytes per interrupt, with the offset word first
// and the segment at 00CE. The pokes follow Boot so that DetectMouse sees this case's vector.
TEST_P(MouseVector, TellsADriverFromANullOrIretVectorWithoutCallingIt)
{
    const VectorCase& c = GetParam();
    Boot();
    platform::PokeWord(0, 0xCC, c.Offset);
    platform::PokeWord(0, 0xCE, c.Segment);
    platform::PokeByte(c.Segment, c.Offset, c.FirstByte);
    EXPECT_EQ(input::DetectMouse(), c.Present);
    EXPECT_EQ(Counters.MouseCalls, 0u);
}

// A vector is null only when both words are zero, so a zero in one of them still counts as a
// driver. The IRET opcode 0xCF means no driver at either address, while 0xEB at the same 1234:0010
// means one, so the byte decides and not the location.
INSTANTIATE_TEST_SUITE_P(Vectors, MouseVector,
                         ::testing::Values(VectorCase{"NullVector", 0x0000, 0x0000, 0x00, false},
                                           VectorCase{"PointsAtIret", 0xF000, 0xFF53, 0xCF, false},
                                           VectorCase{"IretInAnotherSegment", 0x1234, 0x0010, 0xCF, false},
                                           VectorCase{"PointsAtCode", 0x1234, 0x0010, 0xEB, true},
                                           VectorCase{"ZeroOffsetOnly", 0x1234, 0x0000, 0x55, true},
                                           VectorCase{"ZeroSegmentOnly", 0x0000, 0x0400, 0x00, true}),
                         testing_support::CaseName());

TEST(InitMouse, FindsTheDriverAndStartsWithNoStateRead)
{
    StartShell();
    EXPECT_TRUE(input::MousePresent);
    EXPECT_FALSE(input::PointerVisible);
    EXPECT_EQ(input::MouseButtons, 0);
    EXPECT_EQ(input::MouseX, -1);
    EXPECT_EQ(input::MouseY, -1);
    // Finding the driver takes only a look at memory; startup must not ask it for a position,
    // which is why the coordinates are still -1.
    EXPECT_EQ(Counters.MouseCalls, 0u);
}

TEST(InitMouse, NoDriverMeansNoMouse)
{
    StartShell({}, platform::MachineSetup{.MouseDriver = false});
    EXPECT_FALSE(input::MousePresent);
}

// A mouse driver counts shows and hides and displays the pointer at 0, so repeated calls would
// pile up. Here two shows move the count from -1 to 0 and two hides bring it back to -1;
// PointerVisible has to absorb the repeats.
TEST(Pointer, ShowAndHideCallTheDriverOnlyOnAChange)
{
    StartShell();
    input::HidePointer();
    EXPECT_EQ(Counters.HidePointerCalls, 0u);

    input::ShowPointer();
    input::ShowPointer();
    EXPECT_EQ(Counters.ShowPointerCalls, 1u);
    EXPECT_TRUE(input::PointerVisible);
    EXPECT_EQ(MouseDriver.ShowCount, 0);

    input::HidePointer();
    input::HidePointer();
    EXPECT_EQ(Counters.HidePointerCalls, 1u);
    EXPECT_FALSE(input::PointerVisible);
    EXPECT_EQ(MouseDriver.ShowCount, -1);
}

TEST(GetMouseState, ReadsButtonsAndPositionFromTheDriver)
{
    StartShell();
    // Replaces the whole driver state. The -8 shows that coordinates stay signed, as an unsigned
    // read would give 65528, and 5 sets two separate button bits.
    MouseDriver = {.Buttons = 5, .X = 632, .Y = -8, .ShowCount = -1};
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    input::GetMouseState(buttons, x, y);
    EXPECT_EQ(buttons, 5);
    EXPECT_EQ(x, 632);
    EXPECT_EQ(y, -8);
    // Buttons, x and y must come from a single call, so they belong to the same moment.
    EXPECT_EQ(Counters.MouseCalls, 1u);
}

// The buttons go from 1 to 3 to 0, and only the 0 may end the wait; an empty queue afterwards
// shows that the change to 3 did not. The globals hold 11 and 22, which match neither queued
// position, so any write to them would show.
TEST(WaitButtonsUp, WaitsForTheReleaseAndLeavesTheMouseGlobalsAlone)
{
    StartShell();
    input::MouseButtons = 0;
    input::MouseX = 11;
    input::MouseY = 22;
    MouseDriver.Buttons = 1;
    QueueMouse(3, 4, 4);
    QueueMouse(0, 5, 5);
    input::WaitButtonsUp();
    EXPECT_EQ(QueuedInput(), 0u);
    EXPECT_EQ(input::MouseButtons, 0);
    EXPECT_EQ(input::MouseX, 11);
    EXPECT_EQ(input::MouseY, 22);
}

TEST(WaitButtonsUp, ReturnsWithoutWaitingWhenNoButtonIsDown)
{
    StartShell();
    input::WaitButtonsUp();
    EXPECT_EQ(IdleCalls(), 0);
}

// Without a usable mouse every mouse operation must do nothing at all.
struct NoMouseCase {
    const char* Name;
    // A function rather than a setup value, because one case lacks the driver from the start while
    // the other has to run the shell's main body.
    std::function<void()> Start;
};

class WithoutMouse : public ::testing::TestWithParam<NoMouseCase> {};

TEST_P(WithoutMouse, NoOperationCallsTheDriver)
{
    GetParam().Start();
    ASSERT_FALSE(input::MousePresent);
    // Taken after Start because running the menu may already have idled; only idling by the calls
    // below counts.
    int idles = IdleCalls();
    MouseDriver.Buttons = 1;  // a held button the shell must not see
    MouseDriver.X = 80;

    // Recognisable nonzero values tell outputs left untouched from outputs set to zero.
    uint16_t buttons = 0xABCD;
    int16_t x = 1234, y = -4321;
    input::GetMouseState(buttons, x, y);
    EXPECT_EQ(buttons, 0xABCD);
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, -4321);

    input::ShowPointer();
    EXPECT_FALSE(input::PointerVisible);
    input::HidePointer();
    input::WaitButtonsUp();  // with nothing queued, any wait would throw
    // Not measured from a baseline as the idle count is, so in the switch case it also covers the
    // whole run of MainBody.
    EXPECT_EQ(Counters.MouseCalls, 0u);
    EXPECT_EQ(IdleCalls(), idles);
}

// In the second case the driver is there but the switch forbids its use. The Escape key must be
// queued before MainBody runs, or the menu would wait on an empty queue.
INSTANTIATE_TEST_SUITE_P(
    Starts, WithoutMouse,
    ::testing::Values(NoMouseCase{"NoDriver", [] { StartShell({}, platform::MachineSetup{.MouseDriver = false}); }},
                      NoMouseCase{"NoMouseSwitch",
                                  [] {
                                      StartShell({"/nomouse"});
                                      QueueKey(input::KeyEsc);  // leaves the menu
                                      EXPECT_EQ(ExitCodeOf(shell::MainBody), 0);
                                  }}),
    testing_support::CaseName());

}  // namespace
