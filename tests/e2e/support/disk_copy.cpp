/*
 * Fills the scratch folder, unless making that folder failed.
 */
#include "tests/e2e/support/disk_copy.h"

#include "tests/support/configured_disk.h"

namespace e2e {

DiskCopy::DiskCopy()
{
    if (!Path.empty()) testing_support::CopyDiskFolder(Path.string());
}

}  // namespace e2e
