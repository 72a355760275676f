/*
 * Collects what ReportPrinterFaults writes to standard error, with the capture started before the
 * call.
 */
#include "tests/support/standard_error.h"

#include <gtest/gtest.h>

#include "platform/printer_faults.h"

namespace testing_support {

std::string ReportedFaults()
{
    ::testing::internal::CaptureStderr();
    platform::ReportPrinterFaults();
    return ::testing::internal::GetCapturedStderr();
}

}  // namespace testing_support
