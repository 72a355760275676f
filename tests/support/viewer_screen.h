#pragma once
// Texts for the viewer to show, and what the emulated screen shows of them.

#include <string>
#include <string_view>

namespace testing_support {

// The shell started, with the screen the launcher paints before it opens the viewer.
void StartWithViewerBackdrop();

// "line 1" to "line n", each followed by tail and ended by CR LF.
std::string NumberedLines(int n, std::string_view tail = {});

// The line on a text row of the launcher's viewer (columns 2-77), without the blanks
// after it.
std::string RowLine(int row);

// What a row shows where a text of this length stands when it is centred between the
// columns, to compare with the text.
std::string CentredText(int row, std::string_view text, int left = 1, int right = 80);

}  // namespace testing_support
