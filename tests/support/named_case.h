#pragma once
// Parameterised tests whose cases carry a Name: the name shows in the test's name and
// in its failure messages.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

// How GoogleTest prints a case record with a Name field: by its name. A test file
// makes it the printer of its own records with `using testing_support::PrintTo;`
// in the namespace that declares them.
template <typename Case>
requires requires(const Case& c) { std::string_view(c.Name); }
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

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

}  // namespace testing_support
