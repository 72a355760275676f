#pragma once
// Parameterised tests whose cases carry a Name: the name shows in the test's name and
// in its failure messages.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace testing_support {

// The fourth argument of INSTANTIATE_TEST_SUITE_P for a case record with a Name field.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.Name;
    }
};

// A case that is a piece of input: what the test queues before it runs the screen.
struct InputCase {
    const char* Name;
    std::function<void()> Queue;
};

void PrintTo(const InputCase& c, std::ostream* os);

}  // namespace testing_support
