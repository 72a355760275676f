#pragma once
// The full-screen text viewer: title bar, close box, page with scroll bar, hot-key
// line, and its command loop.

#include <cstdint>
#include <string_view>

namespace viewer {

void InitViewer();
void ViewFile(int16_t top, int16_t left, int16_t height, int16_t width, std::string_view fileName,
              std::string_view title, std::string_view exitLabel, std::string_view exitPhrase);
void DrawViewerStatus();

}  // namespace viewer
