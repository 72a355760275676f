/*
 * Checks PollKey, which takes the next key from the BIOS buffer without waiting and returns 0 when
 * there is none. TypeAhead puts a key in with the shift flags held at that moment, and the tests
 * look at both the returned code and what is left in the buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "input/keyboard.h"
#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"

namespace {

using namespace platform::headless;
using testing_support::StartShell;

TEST(PollKey, ReturnsZeroAndConsumesNothingWhenNoKeyWaits)
{
    StartShell();
    EXPECT_EQ(input::PollKey(), 0);
    EXPECT_TRUE(platform::KeyBufferEmpty());
    // No idle call may happen: a poll that waited for the user would stall its caller.
    EXPECT_EQ(IdleCalls(), 0);
}

TEST(PollKey, TakesOneKeyAtATimeInTypedOrder)
{
    StartShell();
    TypeAhead(0x1E61);
    TypeAhead(0x011B);
    EXPECT_EQ(input::PollKey(), 0x1E61);
    EXPECT_FALSE(platform::KeyBufferEmpty());
    EXPECT_EQ(input::PollKey(), 0x011B);
    EXPECT_TRUE(platform::KeyBufferEmpty());
    EXPECT_EQ(input::PollKey(), 0);
}

struct KeyCase {
    const char* Name;
    uint16_t Code;
    uint8_t Flags;
    uint16_t Expected;
};

// GoogleTest finds this overload by the argument's type. The flags are turned into an int because
// a uint8_t would be written as a character.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.Name << std::hex << ": key " << c.Code << " flags " << int{c.Flags};
}

class PollKeyFlags : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PollKeyFlags, SetsBit15OnlyWhenCtrlAndAltAreBothHeld)
{
    const KeyCase& c = GetParam();
    StartShell();
    TypeAhead(c.Code, c.Flags);
    EXPECT_EQ(input::PollKey(), c.Expected);
    EXPECT_TRUE(platform::KeyBufferEmpty());
}

// With Ctrl and Alt together 0x8000 is added to the code, so 0x5300 becomes 0xD300 and 0x2000
// becomes 0xA000, with or without Shift. Either key alone leaves the code as it is.
INSTANTIATE_TEST_SUITE_P(Keys, PollKeyFlags,
                         ::testing::Values(KeyCase{"Enter", 0x1C0D, 0, 0x1C0D},
                                           KeyCase{"CtrlAltDel", 0x5300, CtrlFlag | AltFlag, 0xD300},
                                           KeyCase{"CtrlAltShiftD", 0x2000, CtrlFlag | AltFlag | ShiftFlag, 0xA000},
                                           KeyCase{"CtrlD", 0x2004, CtrlFlag, 0x2004},
                                           KeyCase{"AltD", 0x2000, AltFlag, 0x2000},
                                           KeyCase{"ShiftTab", 0x0F00, ShiftFlag, 0x0F00}),
                         testing_support::CaseName());

}  // namespace
