#include "tests/e2e/support/disk_copy.h"

#include <stdlib.h>

namespace e2e {

namespace fs = std::filesystem;

DiskCopy::DiskCopy()
{
    char name[] = "/tmp/vrshell-disk-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    Path = name;
    fs::copy_file(fs::path(VRSHELL_SOURCE_DIR) / "disk" / "INSTRUCT.TXT", Path / "INSTRUCT.TXT");
}

DiskCopy::~DiskCopy()
{
    std::error_code ignored;
    if (!Path.empty()) fs::remove_all(Path, ignored);
}

}  // namespace e2e
