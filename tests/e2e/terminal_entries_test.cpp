// The real program on the terminal descriptions people use: every control sequence it
// writes during a walk through the menu and a viewer session is one that the
// terminal's terminfo entry gives (or one of the few that terminfo has no name for),
// and libvterm, playing that terminal, shows the same screen as on xterm-256color.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_strings.h"
#include "tests/e2e/support/disk_copy.h"
#include "tests/e2e/support/pty_session.h"
#include "tests/support/configured_disk.h"
#include "tests/support/named_case.h"

// Last: it defines macros with short common names.
#include <term.h>

namespace {

using testing_support::PrintTo;

// Controls and escape sequences of the bytes, in order; text (printable ASCII and
// UTF-8) is left out. An escape sequence is ESC with intermediates and a final byte,
// a CSI with its parameters, or an OSC up to its end.
std::vector<std::string> ControlsOf(std::string_view bytes)
{
    std::vector<std::string> controls;
    size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c != 0x1B) {
            if (c < 0x20 || c == 0x7F) controls.emplace_back(1, bytes[i]);
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (end < bytes.size() && bytes[end] == '[') {
            ++end;
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        } else if (end < bytes.size() && bytes[end] == ']') {
            while (end < bytes.size() && bytes[end] != '\a' && bytes.substr(end, 2) != "\x1b\\") ++end;
        } else {
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
        }
        end = std::min(end + 1, bytes.size());
        controls.emplace_back(bytes.substr(i, end - i));
        i = end;
    }
    return controls;
}

// Padding ("$<5>") is for tputs, never sent as it stands.
std::string WithoutPadding(std::string s)
{
    for (size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
        size_t end = s.find('>', at);
        if (end == std::string::npos) break;
        s.erase(at, end + 1 - at);
    }
    return s;
}

// The highest parameter the capability takes (%p1 to %p9), -1 for one with a string
// parameter, which numbers cannot stand in for.
int ParametersOf(const std::string& cap)
{
    if (cap.find("%s") != std::string::npos || cap.find("%l") != std::string::npos) return -1;
    int most = 0;
    for (size_t at = cap.find("%p"); at != std::string::npos; at = cap.find("%p", at + 1))
        if (at + 2 < cap.size() && cap[at + 2] >= '1' && cap[at + 2] <= '9') most = std::max(most, cap[at + 2] - '0');
    return most;
}

void AddExpansion(std::set<std::string>& controls, const char* expanded)
{
    if (expanded == nullptr) return;
    for (std::string& c : ControlsOf(WithoutPadding(expanded))) controls.insert(std::move(c));
}

// Every control the entry's string capabilities can expand to: one parameter from 0
// to 255 (the colours), two for every cell of a terminal of up to 100 x 100, more as
// flags (sgr).
std::set<std::string> EntryControls(const char* term)
{
    std::set<std::string> controls;
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int error = 0;
    if (setupterm(const_cast<char*>(term), fd, &error) != 0) {
        close(fd);
        ADD_FAILURE() << "no terminfo entry for " << term;
        return controls;
    }
    for (int n = 0; strnames[n] != nullptr; ++n) {
        char* value = tigetstr(strnames[n]);
        if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
        std::string cap = value;
        int parameters = ParametersOf(cap);
        if (parameters == 0) AddExpansion(controls, cap.c_str());
        for (int a = 0; parameters == 1 && a < 256; ++a) AddExpansion(controls, tiparm(cap.c_str(), a));
        for (int a = 0; parameters == 2 && a <= 100; ++a)
            for (int b = 0; b <= 100; ++b) AddExpansion(controls, tiparm(cap.c_str(), a, b));
        for (int flags = 0; parameters > 2 && flags < 1 << parameters; ++flags) {
            int p[9] = {};
            for (int i = 0; i < parameters; ++i) p[i] = flags >> i & 1;
            AddExpansion(controls, tiparm(cap.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]));
        }
    }
    del_curterm(cur_term);
    cur_term = nullptr;
    close(fd);
    return controls;
}

// The sequences terminfo has no name for, as the terminal host names them.
bool NamedConstant(const std::string& control)
{
    using namespace platform::terminal;
    const char* named[] = {MouseClicksOn, MouseClicksOff,   MouseDragOn,      MouseDragOff,          MouseSgrOn,
                           MouseSgrOff,   SideMarginsQuery, LinuxToneDefault, LinuxToneLengthDefault};
    for (const char* n : named)
        if (control == n) return true;
    // The Linux console's pitch and length of its bell.
    for (std::string_view prefix : {"\x1b[10;", "\x1b[11;"})
        if (control.starts_with(prefix) && control.ends_with("]") &&
            control.find_first_not_of("0123456789", prefix.size()) == control.size() - 1)
            return true;
    return false;
}

std::string Visible(const std::string& control)
{
    std::string out;
    for (char c : control) {
        if (c == '\x1b')
            out += "\\E";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += "^" + std::string(1, static_cast<char>(c + '@'));
        else
            out += c;
    }
    return out;
}

// How the screen looks on a terminal of that many colours: on 16, the colours as they
// are; on 8, a bright foreground shows as bold; without colours, the monochrome
// display's renditions.
enum class Colours { Sixteen, Eight, None };

std::string LookOf(const e2e::CellInfo& cell, Colours colours, bool reference)
{
    std::string look = cell.Glyph + "|";
    switch (colours) {
    case Colours::Sixteen:
        look += std::to_string(cell.ForegroundIndex) + "," + std::to_string(cell.BackgroundIndex);
        break;
    case Colours::Eight: {
        bool bright = reference ? cell.ForegroundIndex >= 8 : cell.Bold;
        look += std::to_string(cell.ForegroundIndex & 7) + "," + std::to_string(cell.BackgroundIndex & 7) +
                (bright ? "b" : "");
        break;
    }
    case Colours::None:
        look += std::string(cell.Bold ? "b" : "") + (cell.Underline ? "u" : "") + (cell.Reverse ? "r" : "");
        break;
    }
    return look;
}

std::vector<std::string> Looks(e2e::PtySession& s, Colours colours, bool reference)
{
    std::vector<std::string> looks;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            looks.push_back(LookOf(e2e::CellAt(s, row, column), colours, reference));
    return looks;
}

struct EntryCase {
    const char* Name;
    const char* Term;
    Colours Shown;
};

class TerminalEntries : public ::testing::TestWithParam<EntryCase> {};

// The menu walked through, the instructions opened, scrolled, paged and their help
// shown, then the way out: each key changes the screen.
const std::vector<std::string> MenuKeys = {"\x1b[A", "\x1b[B", "\x1b[F", "\x1b[H"};
const std::vector<std::string> ViewerKeys = {"\x1b[B", "\x1b[B", "\x1b[6~", "\x1b[F", "\x1b[A",
                                             "\x1b[H", "\x1bOP", "\x1b",    "\x1b"};

TEST_P(TerminalEntries, EverySequenceIsTheEntrysAndTheScreenIsRight)
{
    const EntryCase& c = GetParam();
    e2e::DiskCopy disk;
    ASSERT_FALSE(disk.Path.empty());
    e2e::SessionOptions options;
    options.Program = VRSHELL_BINARY;
    options.WorkingDirectory = disk.Path.string();
    e2e::SessionOptions reference = options;
    options.Term = c.Term;
    // The same program on xterm-256color, with as many colours.
    if (c.Shown == Colours::None) reference.Environment = {"NO_COLOR=1"};
    e2e::PtySession subject, shown;
    ASSERT_TRUE(e2e::StartSession(subject, options));
    ASSERT_TRUE(e2e::StartSession(shown, reference));
    const std::string run = testing_support::RunEntryText();
    ASSERT_TRUE(e2e::WaitForText(shown, run)) << e2e::ScreenText(shown);
    ASSERT_TRUE(e2e::WaitForText(subject, run)) << e2e::ScreenText(subject);
    // Each key to both; then both show the same, which is not what they showed before.
    auto step = [&](const std::string& key) {
        std::vector<std::string> before = Looks(shown, c.Shown, true);
        e2e::Send(shown, key);
        e2e::Send(subject, key);
        return e2e::WaitUntil(subject, [&](e2e::PtySession& s) {
            e2e::WaitUntil(
                shown, [](e2e::PtySession&) { return false; }, std::chrono::milliseconds(20));
            std::vector<std::string> expected = Looks(shown, c.Shown, true);
            return expected != before && Looks(s, c.Shown, false) == expected;
        });
    };
    for (const std::string& key : MenuKeys) ASSERT_TRUE(step(key)) << Visible(key) << "\n" << e2e::ScreenText(subject);
    ASSERT_TRUE(step(testing_support::KeysToItem(testing_support::TextItem(), "\x1b[H", "\x1b[B") + "\r"))
        << e2e::ScreenText(subject);
    for (const std::string& key : ViewerKeys)
        ASSERT_TRUE(step(key)) << Visible(key) << "\n" << e2e::ScreenText(subject);
    e2e::Send(subject, "\x1b");
    ASSERT_TRUE(e2e::WaitForExit(subject)) << e2e::ScreenText(subject);
    EXPECT_EQ(e2e::ExitCode(subject), 0);
    EXPECT_TRUE(e2e::Restored(subject)) << e2e::Describe(subject);

    std::set<std::string> entry = EntryControls(c.Term);
    std::set<std::string> foreign;
    for (const std::string& control : ControlsOf(subject.Output))
        if (!entry.contains(control) && !NamedConstant(control)) foreign.insert(Visible(control));
    for (const std::string& control : foreign) ADD_FAILURE() << c.Term << " has no " << control;
}

// Debian's ncurses-base has all of them; libvterm plays each well enough to show
// the screen.
INSTANTIATE_TEST_SUITE_P(Terminfo, TerminalEntries,
                         ::testing::Values(EntryCase{"Xterm256", "xterm-256color", Colours::Sixteen},
                                           EntryCase{"Xterm", "xterm", Colours::Eight},
                                           EntryCase{"Screen256", "screen-256color", Colours::Sixteen},
                                           EntryCase{"Tmux256", "tmux-256color", Colours::Sixteen},
                                           EntryCase{"Linux", "linux", Colours::Eight},
                                           EntryCase{"Vt100", "vt100", Colours::None},
                                           EntryCase{"Vt220", "vt220", Colours::None},
                                           EntryCase{"Rxvt256", "rxvt-unicode-256color", Colours::Sixteen},
                                           EntryCase{"XtermMono", "xterm-mono", Colours::None}),
                         testing_support::CaseName());

}  // namespace
