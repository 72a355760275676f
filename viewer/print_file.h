#pragma once
// The viewer's print command: the viewed file, read again from its first byte through
// a handle of its own, printed page by page at the viewer's line formatting.

#include <string_view>

namespace viewer {

// Leaves LastKey 0, AbortFlag false, no box on the screen and the text buffer
// released (unless the user cancelled at the first question); the caller allocates
// the buffer again and repaints.
void PrintFile(std::string_view fileName, std::string_view title);

}  // namespace viewer
