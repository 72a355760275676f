#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "platform/input_queue.h"

namespace {

using platform::MouseDriver;
using platform::MouseSample;

class InputQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Boot();
        platform::InitInputQueue();
    }

    // One call of the host: true when it handed the shell anything.
    static bool Step()
    {
        bool handedOver = false;
        return platform::DeliverInput(handedOver);
    }

    static std::vector<uint16_t> KeysInTheBiosBuffer()
    {
        std::vector<uint16_t> keys;
        while (!platform::KeyBufferEmpty()) {
            platform::Registers r{};
            r.AH = platform::KeyboardReadKey;
            platform::Interrupt(platform::KeyboardInterrupt, r);
            keys.push_back(r.AX);
        }
        return keys;
    }
};

constexpr MouseSample Pressed{1, 8, 16}, Released{0, 8, 16};

TEST_F(InputQueue, KeysAndButtonChangesReachTheShellInTheirOrderOneStepPerCall)
{
    platform::TakeMouse(Pressed);
    platform::TakeKey(0x011B, 0);
    platform::TakeKey(0x1C0D, 0);
    platform::TakeMouse(Released);

    ASSERT_TRUE(Step());
    EXPECT_EQ(MouseDriver.Buttons, 1);
    EXPECT_TRUE(platform::KeyBufferEmpty()) << "a key seen with the press would be lost to the shell";
    ASSERT_TRUE(Step());
    EXPECT_EQ(KeysInTheBiosBuffer(), (std::vector<uint16_t>{0x011B, 0x1C0D}));
    EXPECT_EQ(MouseDriver.Buttons, 1);
    ASSERT_TRUE(Step());
    EXPECT_EQ(MouseDriver.Buttons, 0);
    EXPECT_FALSE(Step());
}

TEST_F(InputQueue, ACallThatHandedSomethingOverHandsNoMore)
{
    platform::TakeMouse(Pressed);
    platform::TakeMouse(Released);
    bool handedOver = false;
    EXPECT_TRUE(platform::DeliverInput(handedOver));
    EXPECT_TRUE(handedOver);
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
    ASSERT_TRUE(Step());
    EXPECT_EQ(MouseDriver.Buttons, 1);
    EXPECT_EQ(MouseDriver.X, 80);
    EXPECT_EQ(MouseDriver.Y, 96);
    EXPECT_FALSE(Step());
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
    while (platform::KeyBufferEmpty()) {
        ASSERT_TRUE(Step());
        ASSERT_LE(++steps, platform::PendingButtonChanges + 1);
    }
    EXPECT_EQ(MouseDriver.Buttons, 1);
    EXPECT_EQ(MouseDriver.X, 0);
    EXPECT_EQ(KeysInTheBiosBuffer(), (std::vector<uint16_t>{0x011B}));
}

TEST_F(InputQueue, KeysBeyondWhatTheBiosBufferHoldsAreDropped)
{
    for (uint16_t key = 1; key <= 20; ++key) platform::TakeKey(key, 0);
    ASSERT_TRUE(Step());
    std::vector<uint16_t> expected;
    for (uint16_t key = 1; key <= platform::PendingKeys; ++key) expected.push_back(key);
    EXPECT_EQ(KeysInTheBiosBuffer(), expected);
    EXPECT_FALSE(Step());
}

}  // namespace
