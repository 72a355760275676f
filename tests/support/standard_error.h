#pragma once
// What the shell tells on standard error, read back by the test.

#include <string>

namespace testing_support {

// What the shell tells on standard error once it has ended: the printer faults the
// printing module reports.
std::string ReportedFaults();

}  // namespace testing_support
