#include <gtest/gtest.h>

#include <ostream>

#include "platform/terminal/terminal_caps.h"
#include "tests/support/named_case.h"

namespace {

using testing_support::PrintTo;

using namespace platform::terminal;

struct DelayCase {
    const char* Name;
    const char* Value;  // nullptr: unset
    int Milliseconds;
};

class EscapeDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(EscapeDelay, ReadsMillisecondsOrKeepsTheDefault)
{
    EXPECT_EQ(EscapeDelayOf(GetParam().Value), GetParam().Milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Values, EscapeDelay,
                         ::testing::Values(DelayCase{"Unset", nullptr, 25}, DelayCase{"Empty", "", 25},
                                           DelayCase{"Slow", "300", 300}, DelayCase{"None", "0", 0},
                                           DelayCase{"LeadingZeros", "0040", 40}, DelayCase{"Negative", "-5", 25},
                                           DelayCase{"Words", "fast", 25}, DelayCase{"TrailingJunk", "300ms", 25},
                                           DelayCase{"Blank", " 300", 25},
                                           DelayCase{"Huge", "99999999999999999999", 10000},
                                           DelayCase{"JustAboveTheLimit", "10001", 10000}),
                         testing_support::CaseName());

}  // namespace
