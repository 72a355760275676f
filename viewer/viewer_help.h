#pragma once
// The viewer's help panel over the page: the list of commands, closed by any key or
// click, after which the viewer repaints what it covered.

#include "viewer/page.h"

namespace viewer {

void ViewerHelp(ViewerState& v);

}  // namespace viewer
