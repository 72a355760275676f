#pragma once
// The screens' furniture: the launcher's striped backdrop, the light-gray page the
// viewer draws on, and raised panels with a drop shade. No state is kept.

#include <cstdint>

namespace windows {

// All 25 rows.
void DrawDesktop();
// Rows 2 to 23; rows 1, 24 and 25 stay as they are.
void DrawPage();
// A panel with its top-left cell at (row, col); the shade lies (depth + 1) / 2 rows
// lower and depth columns further right, and shows only where the panel leaves it.
void DrawPanel(int16_t row, int16_t col, int16_t height, int16_t width, int16_t depth);

}  // namespace windows
