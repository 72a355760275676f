#include "tests/e2e/support/disk_copy.h"

namespace e2e {

namespace fs = std::filesystem;

DiskCopy::DiskCopy()
{
    if (Path.empty()) return;
    fs::copy_file(fs::path(VRSHELL_SOURCE_DIR) / "disk" / "INSTRUCT.TXT", Path / "INSTRUCT.TXT");
}

}  // namespace e2e
