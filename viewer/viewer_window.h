#pragma once
// The full-screen text viewer: title bar, close box, page with scroll bar, hot-key
// line, and its command loop.

#include <cstdint>
#include <string_view>

#include "viewer/page.h"

namespace viewer {

void InitViewer();
// Shows the file until the user leaves; the caller's hot zones are back in force on
// return, and the screen is left as the viewer drew it.
void ViewFile(int16_t top, int16_t left, int16_t height, int16_t width, std::string_view fileName,
              std::string_view title, std::string_view exitLabel, std::string_view exitPhrase);
void DrawViewerStatus(const ViewerState& v);

}  // namespace viewer
