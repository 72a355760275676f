/*
 * Prints an input case by name, as its function has no text.
 */
#include "tests/support/named_case.h"

namespace testing_support {

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.Name; }

}  // namespace testing_support
