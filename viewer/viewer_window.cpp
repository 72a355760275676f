#include "viewer/viewer_window.h"

namespace viewer {

void InitViewer() {}

void ViewFile(int16_t, int16_t, int16_t, int16_t, std::string_view, std::string_view, std::string_view,
              std::string_view)
{
}

void DrawViewerStatus() {}

}  // namespace viewer
