#pragma once
// A whole file as the tests compare it: what a printout, a program or a build left.

#include <filesystem>
#include <string>

namespace testing_support {

// Every byte, as it lies on the disk (no line ends translated); empty when the file
// is missing or cannot be read.
std::string BytesOf(const std::filesystem::path& path);

}  // namespace testing_support
