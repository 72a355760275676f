/*
 * Holds one cell for the whole program: SetFocus(1, 1) stores {0, 0}, and a rejected position
 * keeps the previous cell.
 */
#include "platform/focus.h"

#include "platform/bios.h"

namespace platform {

namespace {

FocusCell Current;

}  // namespace

void InitFocus() { Current = FocusCell{}; }

void SetFocus(int column, int row)
{
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
    Current = FocusCell{column - 1, row - 1};
}

FocusCell Focus() { return Current; }

}  // namespace platform
