/*
 * Reads a whole file into a string, unbuffered by any size check.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace testing_support {

std::string BytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A failed open leaves both iterators equal, so the string comes out empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
