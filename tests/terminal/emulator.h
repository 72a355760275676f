#pragma once
// libvterm as the terminal that the frame writer's tests write to: of the settings'
// size, and told at set-up what the terminal host tells a terminal there (no
// autowrap, and the alternate character set made available where lines are drawn).

#include <vterm.h>

#include <string>

#include "platform/terminal/frame_writer.h"

namespace testing_support {

struct Emulator {
    explicit Emulator(const platform::terminal::FrameSettings& settings)
    {
        vt = vterm_new(settings.Rows, settings.Columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        Feed(settings.Strings.AutoWrapOff);
        if (platform::terminal::DrawsLines(settings)) Feed(settings.Strings.LineSetEnable);
    }
    ~Emulator() { vterm_free(vt); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void Feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
    VTermScreenCell Cell(int row, int column)
    {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        return cell;
    }
    // The cell's character; a blank where an erase left it empty.
    char32_t Glyph(int row, int column)
    {
        char32_t c = Cell(row, column).chars[0];
        return c == 0 ? U' ' : c;
    }
    VTermPos CursorPosition()
    {
        VTermPos at{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &at);
        return at;
    }

    VTerm* vt;
    VTermScreen* screen;
};

}  // namespace testing_support
