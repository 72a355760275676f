/*
 * Checks the input layer on the headless machine: the hot zone table, the waits for an event and
 * for a mouse change, the mouse cell arithmetic and the beep. A case starts the shell, queues
 * keys, mouse states or actions, calls an input function and then reads globals such as LastKey,
 * LastZone and MouseCol. Those globals outlive a case, so StartShell comes first and the cases
 * that add zones clear them at the end. Input has to be queued before a wait begins, because a
 * wait that finds nothing left to take throws.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "input/events.h"
#include "input/mouse.h"
#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"

namespace {

using namespace platform::headless;
using platform::Counters;
using platform::MouseDriver;
using testing_support::PrintTo;
using testing_support::StartShell;

// Bits of one button mask, so they combine: Left | Right is 3.
constexpr uint16_t Left = 1, Right = 2, Middle = 4;

// Puts the pointer on a cell at once, as if the user had already moved it there.
void PointerAt(uint16_t buttons, int column, int row, int extraUnits = 0)
{
    MouseDriver.Buttons = buttons;
    // Columns count from 1 and are 8 units wide, so column 12 begins at 88. With extraUnits 3 it
    // becomes 91, still in column 12; from 8 on it would be the next column.
    MouseDriver.X = static_cast<int16_t>((column - 1) * 8 + extraUnits);
    MouseDriver.Y = static_cast<int16_t>((row - 1) * 8);
}

// Follows Next from the head of the list. The newest zone stands at the head, so adding 201 and
// then 202 gives {202, 201}.
std::vector<uint16_t> ZoneCodes()
{
    std::vector<uint16_t> codes;
    for (const input::HotZone* zone = input::HotZoneList; zone != nullptr; zone = zone->Next)
        codes.push_back(zone->Code);
    return codes;
}

TEST(InitInput, StartsWithAnEmptyTableAndNoPointerCell)
{
    StartShell();
    EXPECT_EQ(input::HotZoneList, nullptr);
    // Real cells count from 1, so -1 marks a pointer whose cell is not known yet.
    EXPECT_EQ(input::MouseCol, -1);
    EXPECT_EQ(input::MouseRow, -1);
    EXPECT_EQ(input::LastZone, 0);
}

// The screen of these cases: zone 1 on row 5, columns 10-20; zone 2 on row 12,
// columns 30-40; a repeat zone on row 20, columns 1-3.
constexpr uint16_t RepeatUp = input::RepeatZoneBase + 1;

// Zone is 0 when the event is a key. A left click that hits nothing gives input::NoZone instead,
// so callers can tell the two apart.
struct EventCase {
    const char* Name;
    // The case values are built before the test body runs. A callable delays the queueing until
    // the shell is started and the zones exist.
    std::function<void()> Input;
    uint16_t Key, Zone;
};

class WaitEventCase : public ::testing::TestWithParam<EventCase> {};

TEST_P(WaitEventCase, ReportsKeyAndZoneAndReturnsWithThePointerHidden)
{
    const EventCase& c = GetParam();
    StartShell();
    input::AddHotZone(5, 5, 10, 20, 1);
    input::AddHotZone(12, 12, 30, 40, 2);
    input::AddHotZone(20, 20, 1, 3, RepeatUp);
    c.Input();
    input::WaitEvent();
    EXPECT_EQ(input::LastKey, c.Key);
    EXPECT_EQ(input::LastZone, c.Zone);
    // A wait that ended on the press of a click would leave its release in the queue.
    EXPECT_EQ(QueuedInput(), 0u) << "returned before all of the input was taken";
    EXPECT_FALSE(input::PointerVisible);
    // The count is 0 or more while the pointer shows. Exactly -1 means that shows and hides are
    // balanced; one hide too many would give -2, and a single show would no longer bring the
    // pointer back.
    EXPECT_EQ(MouseDriver.ShowCount, -1);
    // A key left here would be read by the next wait. For the case of the lost key this also
    // proves that the key is dropped, not just delayed.
    EXPECT_TRUE(platform::KeyBufferEmpty());
    input::ClearHotZones();
}

// Right and middle clicks turn into keys even on zone 1, so they report no zone. Borders count as
// inside: column 20 hits zone 1, column 21 misses it. Bit 15 is 0x8000, which makes 0x9C0D of
// 0x1C0D.
INSTANTIATE_TEST_SUITE_P(
    Events, WaitEventCase,
    ::testing::Values(EventCase{"EscKey", [] { QueueKey(input::KeyEsc); }, input::KeyEsc, 0},
                      EventCase{"RightClickIsEscEvenOnAZone", [] { QueueClick(15, 5, Right); }, input::KeyEsc, 0},
                      EventCase{"MiddleClickIsSpace", [] { QueueClick(15, 5, Middle); }, input::KeySpace, 0},
                      EventCase{"KeyCodeZeroIsDiscarded",
                                [] {
                                    // LastKey 0 means that no key came, so a key code of 0 cannot
                                    // be reported. The wait has to go on to Enter.
                                    QueueKey(0);
                                    QueueKey(input::KeyEnter);
                                },
                                input::KeyEnter, 0},
                      EventCase{"CtrlAltKeyCarriesBit15", [] { QueueKey(0x1C0D, CtrlFlag | AltFlag); }, 0x9C0D, 0},
                      EventCase{"LeftClickOnAZone", [] { QueueClick(20, 5); }, 0, 1},
                      EventCase{"LeftClickOutsideEveryZone", [] { QueueClick(21, 5); }, 0, input::NoZone},
                      EventCase{"PressOnAZoneReleaseOnAnother",
                                [] {
                                    // The cell of the press decides: down on zone 1, dragged to
                                    // zone 2 and released there, it still reports 1.
                                    QueueMouse(Left, 10, 5);
                                    QueueMouse(Left, 35, 12);
                                    QueueMouse(0, 35, 12);
                                },
                                0, 1},
                      EventCase{"PressOutsideReleaseOnAZone",
                                [] {
                                    // Column 50 on row 5 is in none of the zones, and the release
                                    // over zone 2 does not make up for that.
                                    QueueMouse(Left, 50, 5);
                                    QueueMouse(0, 35, 12);
                                },
                                0, input::NoZone},
                      EventCase{"LeftAndRightTogetherIsALeftClick", [] { QueueClick(35, 12, Left | Right); }, 0, 2},
                      EventCase{"KeyTypedInThePollOfALeftPressIsLost",
                                [] {
                                    // One action does both, so the same poll finds a key in the
                                    // buffer and the left button down. The press wins, and the
                                    // release then completes a click on zone 2.
                                    QueueAction([] {
                                        platform::PushKey(input::KeyEnter, 0);
                                        PointerAt(Left, 35, 12);
                                    });
                                    QueueMouse(0, 35, 12);
                                },
                                0, 2}),
    testing_support::CaseName());

TEST(WaitEvent, ShowsThePointerWhileItWaitsForTheRelease)
{
    StartShell();
    input::AddHotZone(5, 5, 10, 20, 1);
    std::vector<bool> shown;
    auto look = [&] { shown.push_back(MouseDriver.ShowCount >= 0); };
    // This look runs before the press, the next one between press and release. They have to be
    // queued, since the pointer is hidden again once WaitEvent returns.
    QueueAction(look);
    QueueMouse(Left, 12, 5);
    QueueAction(look);
    QueueMouse(0, 12, 5);
    input::WaitEvent();
    EXPECT_EQ(shown, (std::vector<bool>{true, true}));
    EXPECT_EQ(MouseDriver.ShowCount, -1);
    input::ClearHotZones();
}

TEST(WaitEvent, KeepsTheCellOfThePressButReadsTheStateOfTheRelease)
{
    StartShell();
    QueueMouse(Left, 12, 5);
    QueueMouse(0, 60, 20);
    input::WaitEvent();
    // After a click the cell and the raw position may disagree: the cell is still 12, 5, while
    // MouseX is (60 - 1) * 8 = 472 and MouseY is (20 - 1) * 8 = 152, where the button came up.
    EXPECT_EQ(input::MouseCol, 12);
    EXPECT_EQ(input::MouseRow, 5);
    EXPECT_EQ(input::MouseButtons, 0);
    EXPECT_EQ(input::MouseX, 59 * 8);
    EXPECT_EQ(input::MouseY, 19 * 8);
    EXPECT_EQ(input::LastZone, input::NoZone);
}

TEST(WaitEvent, RepeatZoneReportsAfter25msAndAgainAtOnceWhileHeld)
{
    StartShell();
    input::AddHotZone(20, 20, 1, 3, RepeatUp);
    input::AddHotZone(21, 21, 1, 3, RepeatUp + 1);
    QueueMouse(Left, 2, 20);
    input::WaitEvent();
    EXPECT_EQ(input::LastKey, 0);
    EXPECT_EQ(input::LastZone, RepeatUp);
    // Each report takes 25 ms of the host's clock, hence 25, 50 and 75 after the three waits.
    EXPECT_EQ(Now(), 25u);
    // Noted after the first report. The same number at the end shows that the later reports came
    // without going idle.
    int idles = IdleCalls();

    // Still held, nothing more queued: any wait would throw.
    input::WaitEvent();
    EXPECT_EQ(input::LastZone, RepeatUp);
    EXPECT_EQ(Now(), 50u);

    // Sets the driver's state directly, so no queue item announces the move. The wait has to read
    // the position anew to find the second zone.
    PointerAt(Left, 3, 21);
    input::WaitEvent();
    EXPECT_EQ(input::LastZone, RepeatUp + 1);
    EXPECT_EQ(Now(), 75u);
    EXPECT_EQ(IdleCalls(), idles);
    EXPECT_EQ(MouseDriver.ShowCount, -1);
    input::ClearHotZones();
}

TEST(WaitEvent, WithoutAMouseOnlyAKeyEndsTheWait)
{
    StartShell({}, platform::MachineSetup{.MouseDriver = false});
    // Covers the whole screen, so a click that got through would set LastZone to 1.
    input::AddHotZone(1, 25, 1, 80, 1);
    QueueClick(12, 5);
    QueueClick(12, 5, Right);
    QueueKey(input::KeyEnter);
    input::WaitEvent();
    EXPECT_EQ(input::LastKey, input::KeyEnter);
    EXPECT_EQ(input::LastZone, 0);
    // The clicks are taken and dropped; left in the queue, they would block the Enter behind them.
    EXPECT_EQ(QueuedInput(), 0u);
    EXPECT_EQ(Counters.MouseCalls, 0u);
    input::ClearHotZones();
}

// A number in a test's name, which takes letters, digits and underscores only.
std::string NameOf(int n) { return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n); }

struct PointCase {
    int Column, Row;
    uint16_t Zone;
};

// GoogleTest finds this through the namespace of PointCase. Without it a failed case would be
// shown as raw bytes.
void PrintTo(const PointCase& c, std::ostream* os) { *os << "column " << c.Column << " row " << c.Row; }

class FindHotZoneAt : public ::testing::TestWithParam<PointCase> {};

// Zones: 7 covers rows 5-8, columns 10-20; 8, added later, lies over its
// top-left corner and reaches out of it.
TEST_P(FindHotZoneAt, BordersAreInsideAndTheOldestOverlappingZoneWins)
{
    const PointCase& c = GetParam();
    StartShell();
    input::AddHotZone(5, 8, 10, 20, 7);
    // Cell 12, 6 lies in both zones and must give 7. The newer zone 8 is nearer the head of the
    // list, so a search that stopped at the first match would give 8.
    input::AddHotZone(3, 6, 5, 12, 8);
    input::MouseCol = static_cast<int16_t>(c.Column);
    input::MouseRow = static_cast<int16_t>(c.Row);
    EXPECT_EQ(input::FindHotZone(), c.Zone);
    input::ClearHotZones();
}

// Most points sit on a border or one cell past it. At 9, 7 both zones miss: column 9 is left of
// zone 7, and row 7 is below zone 8.
INSTANTIATE_TEST_SUITE_P(Points, FindHotZoneAt,
                         ::testing::Values(PointCase{10, 5, 7}, PointCase{20, 8, 7}, PointCase{12, 6, 7},
                                           PointCase{21, 8, input::NoZone}, PointCase{20, 9, input::NoZone},
                                           PointCase{9, 7, input::NoZone}, PointCase{9, 6, 8}, PointCase{5, 3, 8},
                                           PointCase{4, 3, input::NoZone}, PointCase{-1, -1, input::NoZone}),
                         [](const ::testing::TestParamInfo<PointCase>& test) {
                             return "Column" + NameOf(test.param.Column) + "Row" + NameOf(test.param.Row);
                         });

TEST(HotZones, SaveAddRestoreLeavesExactlyTheSavedZones)
{
    StartShell();
    input::AddHotZone(1, 1, 1, 10, 201);
    input::AddHotZone(2, 2, 1, 10, 202);
    input::HotZoneSlot slot = nullptr;
    // Moves the list into the slot and leaves the table empty, so a new screen starts without the
    // zones of the one beneath. The slot holds them until RestoreHotZones puts them back and sets
    // it to null.
    input::SaveHotZones(slot);
    EXPECT_EQ(input::HotZoneList, nullptr);

    input::AddHotZone(1, 1, 1, 10, 1);
    input::AddHotZone(3, 3, 1, 10, 2);
    input::MouseCol = 5;
    input::MouseRow = 1;
    EXPECT_EQ(input::FindHotZone(), 1);

    // The zones added in between are released here; the leak checker of the
    // sanitizer build reports them otherwise.
    input::RestoreHotZones(slot);
    EXPECT_EQ(slot, nullptr);
    // The order counts too, since age decides between overlapping zones.
    EXPECT_EQ(ZoneCodes(), (std::vector<uint16_t>{202, 201}));
    EXPECT_EQ(input::FindHotZone(), 201);

    input::ClearHotZones();
    EXPECT_EQ(input::HotZoneList, nullptr);
    EXPECT_EQ(input::FindHotZone(), input::NoZone);
}

struct ChangeCase {
    const char* Name;
    std::function<void()> Input;
    uint16_t Key;
    int Column, Row;
    std::size_t Left;  // queued items the wait did not take
};

class WaitMouseChangeCase : public ::testing::TestWithParam<ChangeCase> {};

// The user drags: the left button is down on column 12, row 5.
TEST_P(WaitMouseChangeCase, ReturnsOnTheFirstChangeOrKey)
{
    const ChangeCase& c = GetParam();
    StartShell();
    PointerAt(Left, 12, 5);
    // Makes the held button and cell 12, 5 the known state, so that what the case queues is what
    // counts as a change.
    input::UpdateMousePos();
    // An arbitrary mark: this wait looks up no zone and must leave the last one alone.
    input::LastZone = 42;
    c.Input();
    input::WaitMouseChange();
    EXPECT_EQ(input::LastKey, c.Key);
    EXPECT_EQ(input::MouseCol, c.Column);
    EXPECT_EQ(input::MouseRow, c.Row);
    EXPECT_EQ(QueuedInput(), c.Left);
    EXPECT_EQ(input::LastZone, 42);
    EXPECT_FALSE(input::PointerVisible);
    EXPECT_EQ(MouseDriver.ShowCount, -1);
}

// MotionWithinTheCell moves X from 88 to 91. The cell stays 12, 5 and yet the wait ends, so raw
// units are compared, not cells.
INSTANTIATE_TEST_SUITE_P(
    Changes, WaitMouseChangeCase,
    ::testing::Values(ChangeCase{"MotionToAnotherCell", [] { QueueMouse(Left, 13, 7); }, 0, 13, 7, 0},
                      ChangeCase{"MotionWithinTheCell", [] { QueueAction([] { PointerAt(Left, 12, 5, 3); }); }, 0, 12,
                                 5, 0},
                      ChangeCase{"SameStateAgainThenMotion",
                                 [] {
                                     // Repeats the known state and must not end the wait;
                                     // otherwise the row would still be 5 and one item would be
                                     // left.
                                     QueueMouse(Left, 12, 5);
                                     QueueMouse(Left, 12, 6);
                                 },
                                 0, 12, 6, 0},
                      ChangeCase{"Release", [] { QueueMouse(0, 12, 5); }, 0, 12, 5, 0},
                      ChangeCase{"Key", [] { QueueKey(input::KeyPgDn); }, input::KeyPgDn, 12, 5, 0},
                      ChangeCase{"RightButtonIsEscWithoutWaitingForTheRelease",
                                 [] {
                                     // Esc comes with the press, so the release stays queued and
                                     // Left is 1. WaitEvent, in contrast, takes the release of a
                                     // right click too.
                                     QueueMouse(Left | Right, 12, 5);
                                     QueueMouse(0, 12, 5);
                                 },
                                 input::KeyEsc, 12, 5, 1}),
    testing_support::CaseName());

struct CellCase {
    int16_t X, Y;
    int16_t Column, Row;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << "x " << c.X << " y " << c.Y; }

class UpdateMousePosAt : public ::testing::TestWithParam<CellCase> {};

TEST_P(UpdateMousePosAt, ReadsTheDriverAndComputesTheCellWithoutTouchingThePointer)
{
    const CellCase& c = GetParam();
    StartShell();
    MouseDriver.Buttons = Middle;
    MouseDriver.X = c.X;
    MouseDriver.Y = c.Y;
    input::UpdateMousePos();
    EXPECT_EQ(input::MouseButtons, Middle);
    EXPECT_EQ(input::MouseCol, c.Column);
    EXPECT_EQ(input::MouseRow, c.Row);
    EXPECT_EQ(Counters.ShowPointerCalls + Counters.HidePointerCalls, 0u);
    EXPECT_EQ(IdleCalls(), 0);
}

// The cell is the position divided by 8, plus 1, and the division rounds toward zero: 639 / 8 + 1
// is 80, -7 / 8 + 1 is 1, and -9 / 8 + 1 is 0, a row off the screen.
INSTANTIATE_TEST_SUITE_P(Cells, UpdateMousePosAt,
                         ::testing::Values(CellCase{0, 0, 1, 1}, CellCase{7, 15, 1, 2}, CellCase{8, 16, 2, 3},
                                           CellCase{639, 199, 80, 25}, CellCase{-7, -9, 1, 0}),
                         [](const ::testing::TestParamInfo<CellCase>& test) {
                             return "X" + NameOf(test.param.X) + "Y" + NameOf(test.param.Y);
                         });

TEST(Beep, Sounds880ThenThen440HzFor60msEachThenStops)
{
    StartShell();
    input::Beep();
    std::vector<ToneRecord> tones = Tones();
    // Stops the test here on a wrong count, as the lines below index all three records.
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].Hertz, 880u);
    EXPECT_EQ(tones[0].Length, 60u);
    EXPECT_EQ(tones[1].Hertz, 440u);
    EXPECT_EQ(tones[1].Length, 60u);
    // The stop is recorded as a tone of 0 Hz. It takes no time, so the clock shows 2 * 60 = 120.
    EXPECT_EQ(tones[2].Hertz, 0u);
    EXPECT_EQ(Now(), 120u);

    input::Beep();
    EXPECT_EQ(BeepCount(), 2);
}

}  // namespace
