#pragma once
// One or two lines in a red, double-framed box across the middle of the screen; the
// cells under it and the console cursor come back when it goes away.

#include <cstdint>
#include <string_view>

namespace windows {

// What a box does once it is drawn. The kept kinds stay on the screen until the
// caller ends them with BoxRestore; the waiting kinds remove themselves after one key
// or click.
enum BoxKind : uint8_t {
    BoxRestore = 0,     // puts back what the last kept box covered
    BoxPleaseWait = 1,  // kept
    BoxAlert = 2,       // beeps, then waits
    BoxAbortable = 4,   // kept
    BoxNotice = 5,      // waits
    BoxQuestion = 7,    // waits without a prompt; the answer is in LastKey
};

void MessageBox(std::string_view line1, std::string_view line2, BoxKind kind);
void FlushKeyboard();

}  // namespace windows
