/*
 * Compares a text page with the frame last shown, collecting the differing cells and updating that
 * frame.
 */
#include "platform/web/page_frame.h"

#include "platform/cp437.h"

namespace platform::web {

std::vector<PageCell> ChangedCells(PageFrame& shown, const uint16_t* cells)
{
    std::vector<PageCell> changed;
    for (int i = 0; i < ScreenCells; ++i) {
        if (shown.Valid && shown.Cells[i] == cells[i]) continue;
        // The cast keeps the low byte: 0x1F41 gives character 0x41, attribute 0x1F.
        auto character = static_cast<uint8_t>(cells[i]);
        changed.push_back(
            {Cp437ToUnicode(character), static_cast<uint16_t>(i), character, static_cast<uint8_t>(cells[i] >> 8)});
        shown.Cells[i] = cells[i];
    }
    shown.Valid = true;
    return changed;
}

}  // namespace platform::web
