#pragma once
// What a piece of the shell tells on standard error, read back by the test.

#include <functional>
#include <string>

namespace testing_support {

// The bytes the call writes on standard error; the descriptor goes to a temporary
// file for the call's length and back afterwards.
std::string StandardErrorOf(const std::function<void()>& call);

}  // namespace testing_support
