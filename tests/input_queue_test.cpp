/*
 * Checks the queue that holds keys and mouse changes until the shell takes them. TakeKey and
 * TakeMouse put input in, each delivery hands over one step, and the result is read from the BIOS
 * key buffer or from MouseDriver. A step is either one mouse state or a run of keys with no mouse
 * change between them. The tests hold the queue to two rules at once: the user's order is kept
 * across keys and mouse, and the number of waiting steps stays bounded however much input arrives.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "platform/input_queue.h"
#include "tests/support/bios_keyboard.h"
#include "tests/support/named_case.h"

namespace {

using platform::MouseDriver;
using platform::MouseSample;
using testing_support::DeliverInputOnce;
using testing_support::KeysInTheBiosBuffer;

class InputQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue and MouseDriver are shared by all tests of the program, so both are set up
        // anew and no input waits from an earlier test.
        platform::headless::Boot();
        platform::InitInputQueue();
    }
};

// The values are the buttons, then X and Y.
constexpr MouseSample Pressed{1, 8, 16}, Released{0, 8, 16};

TEST_F(InputQueue, KeysAndButtonChangesReachTheShellInTheirOrderOneStepPerCall)
{
    platform::TakeMouse(Pressed);
    platform::TakeKey(0x011B, 0);
    platform::TakeKey(0x1C0D, 0);
    platform::TakeMouse(Released);

    // The two keys between press and release come in one step, as no mouse change parts them. The
    // press has a step of its own, so the shell can see the button down before it reads a key.
    ASSERT_TRUE(DeliverInputOnce());
    EXPECT_EQ(MouseDriver.Buttons, 1);
    EXPECT_TRUE(platform::KeyBufferEmpty()) << "a key seen with the press would be lost to the shell";
    ASSERT_TRUE(DeliverInputOnce());
    EXPECT_EQ(KeysInTheBiosBuffer(), (std::vector<uint16_t>{0x011B, 0x1C0D}));
    EXPECT_EQ(MouseDriver.Buttons, 1);
    ASSERT_TRUE(DeliverInputOnce());
    EXPECT_EQ(MouseDriver.Buttons, 0);
    EXPECT_FALSE(DeliverInputOnce());
}

TEST_F(InputQueue, ACallThatHandedSomethingOverHandsNoMore)
{
    platform::TakeMouse(Pressed);
    platform::TakeMouse(Released);
    bool handedOver = false;
    EXPECT_TRUE(platform::DeliverInput(handedOver));
    EXPECT_TRUE(handedOver);
    // The flag left true by the first call blocks the second one, so the release goes on waiting
    // and the button still reads as down.
    EXPECT_FALSE(platform::DeliverInput(handedOver));
    EXPECT_EQ(MouseDriver.Buttons, 1);
}

TEST_F(InputQueue, MotionMovesTheNewestState)
{
    platform::TakeMouse({0, 40, 48});  // no change waiting: straight to the driver
    EXPECT_EQ(MouseDriver.X, 40);
    EXPECT_EQ(MouseDriver.Y, 48);
    platform::TakeMouse(Pressed);
    platform::TakeMouse({1, 80, 96});  // a drag: the press's state moves with it
    EXPECT_EQ(MouseDriver.X, 40) << "not before the press is shown";
    ASSERT_TRUE(DeliverInputOnce());
    EXPECT_EQ(MouseDriver.Buttons, 1);
    EXPECT_EQ(MouseDriver.X, 80);
    EXPECT_EQ(MouseDriver.Y, 96);
    // The drag changed the waiting press and added no step of its own.
    EXPECT_FALSE(DeliverInputOnce());
}

TEST_F(InputQueue, AFloodOfClicksKeepsAFewChangesAndItsLastState)
{
    for (int i = 0; i < 1000; ++i) {
        platform::TakeMouse(Pressed);
        platform::TakeMouse(Released);
    }
    platform::TakeMouse({1, 0, 0});  // the flood ends with the button down at 0, 0
    platform::TakeKey(0x011B, 0);
    int steps = 0;
    // The key was taken last, so its arrival means that every change kept from the flood has been
    // shown. The limit is one step for each change the queue can hold and one for the key; it also
    // ends the loop if the key never comes.
    while (platform::KeyBufferEmpty()) {
        ASSERT_TRUE(DeliverInputOnce());
        ASSERT_LE(++steps, platform::PendingButtonChanges + 1);
    }
    EXPECT_EQ(MouseDriver.Buttons, 1);
    EXPECT_EQ(MouseDriver.X, 0);
    EXPECT_EQ(KeysInTheBiosBuffer(), (std::vector<uint16_t>{0x011B}));
}

// What a host takes, in the order the user made it.
struct Taken {
    bool IsKey;
    uint16_t Code;
    MouseSample Sample;
};

Taken Key(uint16_t code) { return {true, code, {}}; }
Taken Mouse(MouseSample sample) { return {false, 0, sample}; }

// Only the place of the sample is used: each click is a press and a release there, whatever its
// Buttons say. A count of 4 gives eight changes.
std::vector<Taken> Clicks(int count, MouseSample at)
{
    std::vector<Taken> clicks;
    for (int i = 0; i < count; ++i) {
        clicks.push_back(Mouse({1, at.X, at.Y}));
        clicks.push_back(Mouse({0, at.X, at.Y}));
    }
    return clicks;
}

std::vector<Taken> Joined(std::initializer_list<std::vector<Taken>> parts)
{
    std::vector<Taken> joined;
    for (const std::vector<Taken>& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

struct OrderCase {
    const char* Name;
    std::vector<Taken> Input;
    // The mouse before the first step, then what each step hands over: the keys, or
    // the driver's buttons and place.
    std::vector<std::string> Steps;
};

using testing_support::PrintTo;

class InputOrder : public InputQueue, public ::testing::WithParamInterface<OrderCase> {
protected:
    static std::string MouseNow()
    {
        std::ostringstream text;
        text << "mouse " << MouseDriver.Buttons << " at " << MouseDriver.X << "," << MouseDriver.Y;
        return text.str();
    }

    static std::string KeysHandedOver()
    {
        std::ostringstream text;
        text << "keys" << std::hex << std::uppercase << std::setfill('0');
        // The width applies to one output only and has to be set again for each key, while hex,
        // upper case and the fill character stay. 0x011B is written as "011B".
        for (uint16_t key : KeysInTheBiosBuffer()) text << " " << std::setw(4) << key;
        return text.str();
    }
};

// However many reports come, the shell sees keys and button changes in the order the
// user made them: a state the mouse took after a key is never shown before that key.
TEST_P(InputOrder, KeepsTheUsersOrderAndStaysBounded)
{
    for (const Taken& t : GetParam().Input) {
        if (t.IsKey)
            platform::TakeKey(t.Code, 0);
        else
            platform::TakeMouse(t.Sample);
    }
    // The state before the first step is recorded because motion can reach the driver without any
    // step. It also shows that nothing still waiting has leaked through.
    std::vector<std::string> steps{"before: " + MouseNow()};
    while (DeliverInputOnce()) {
        // A step counts as a mouse step when the key buffer is empty, which relies on
        // KeysInTheBiosBuffer taking out the keys of the step before.
        steps.push_back(platform::KeyBufferEmpty() ? MouseNow() : KeysHandedOver());
        ASSERT_LE(steps.size(), size_t(platform::PendingButtonChanges + platform::PendingKeys + 1));
    }
    EXPECT_EQ(steps, GetParam().Steps);
}

constexpr uint16_t Esc = 0x011B, PgDn = 0x5100;

// When a ninth change needs room, two neighbours with no key between them merge and the later
// state stays. Behind the full queue the fourth press gives way to its release, so "mouse 0 at
// 8,16" comes twice before the Esc. After a flood, all changes behind the key shrink to the last
// one, and nothing at 40,48 is shown. With a key between every two changes nothing can merge, so
// the oldest change, the first press, is dropped and the steps begin with key 0001.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputOrder,
    ::testing::Values(
        // Eight changes wait, the most the queue keeps: a press after the Esc comes after it.
        OrderCase{"APressAfterAKeyBehindAFullQueue",
                  Joined({Clicks(4, Pressed), {Key(Esc), Mouse({1, 16, 24})}}),
                  {"before: mouse 0 at 0,0", "mouse 1 at 8,16", "mouse 0 at 8,16", "mouse 1 at 8,16", "mouse 0 at 8,16",
                   "mouse 1 at 8,16", "mouse 0 at 8,16", "mouse 0 at 8,16", "keys 011B", "mouse 1 at 16,24"}},
        OrderCase{"FloodsOfClicksOnBothSidesOfAKey",
                  Joined({Clicks(1000, Pressed), {Key(Esc)}, Clicks(1000, {0, 40, 48}), {Mouse({1, 0, 0})}}),
                  {"before: mouse 0 at 0,0", "mouse 1 at 8,16", "mouse 0 at 8,16", "mouse 1 at 8,16", "mouse 0 at 8,16",
                   "mouse 1 at 8,16", "mouse 0 at 8,16", "mouse 0 at 8,16", "keys 011B", "mouse 1 at 0,0"}},
        // Keys between every two changes: none of them has a neighbour to merge with.
        OrderCase{"AKeyBetweenEveryTwoChanges",
                  {Mouse(Pressed), Key(1), Mouse(Released), Key(2), Mouse(Pressed), Key(3), Mouse(Released), Key(4),
                   Mouse(Pressed), Key(5), Mouse(Released), Key(6), Mouse(Pressed), Key(7), Mouse(Released), Key(8),
                   Mouse({1, 16, 24})},
                  {"before: mouse 0 at 0,0", "keys 0001", "mouse 0 at 8,16", "keys 0002", "mouse 1 at 8,16",
                   "keys 0003", "mouse 0 at 8,16", "keys 0004", "mouse 1 at 8,16", "keys 0005", "mouse 0 at 8,16",
                   "keys 0006", "mouse 1 at 8,16", "keys 0007", "mouse 0 at 8,16", "keys 0008", "mouse 1 at 16,24"}},
        // A drag after PgDn: the press stays where it was made, the drag follows the key.
        OrderCase{"ADragAfterAKey",
                  {Mouse(Pressed), Key(PgDn), Mouse({1, 80, 96})},
                  {"before: mouse 0 at 0,0", "mouse 1 at 8,16", "keys 5100", "mouse 1 at 80,96"}},
        OrderCase{"AMoveWhileKeysWait",
                  {Key(Esc), Mouse({0, 40, 48})},
                  {"before: mouse 0 at 0,0", "keys 011B", "mouse 0 at 40,48"}}),
    testing_support::CaseName());

TEST_F(InputQueue, KeysBeyondWhatTheBiosBufferHoldsAreDropped)
{
    // The keys that came first are kept and the later ones are lost. With no mouse change among
    // them they all arrive in a single step.
    for (uint16_t key = 1; key <= 20; ++key) platform::TakeKey(key, 0);
    ASSERT_TRUE(DeliverInputOnce());
    std::vector<uint16_t> expected;
    for (uint16_t key = 1; key <= platform::PendingKeys; ++key) expected.push_back(key);
    EXPECT_EQ(KeysInTheBiosBuffer(), expected);
    EXPECT_FALSE(DeliverInputOnce());
}

}  // namespace
