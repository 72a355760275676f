// What the headless machine shows and prints after a key script, for the browser
// tests to compare the page with: the shell started in the disk's folder, the keys
// typed one at each wait, then
//
//     reference_screen screen KEY...     the 25 rows of 80 cells, each as four hex
//                                        digits (attribute, then character)
//     reference_screen printout KEY...   the bytes that reached LPT1, as hex digits
//
// VRSHELL_REFERENCE_DISK names another folder to start in (one without the texts);
// LPT1 is a file of the run's own unless VRSHELL_LPT1 names another.
// Keys go by the names the browser tests press them by (ArrowUp, Enter, F5, y); the
// mouse as press:COLUMN,ROW (the left button goes down on the cell), drag:COLUMN,ROW
// (moves there held), release:COLUMN,ROW, click:COLUMN,ROW and right:COLUMN,ROW (a
// click of the right button).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "input/events.h"
#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "shell/menu.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::headless;

const std::map<std::string, uint16_t> KeyCodes = {
    {"ArrowUp", input::KeyUp},
    {"ArrowDown", input::KeyDown},
    {"ArrowLeft", input::KeyLeft},
    {"ArrowRight", input::KeyRight},
    {"PageUp", input::KeyPgUp},
    {"PageDown", input::KeyPgDn},
    {"Home", input::KeyHome},
    {"End", input::KeyEnd},
    {"Enter", input::KeyEnter},
    {"Escape", input::KeyEsc},
    {"Tab", input::KeyTab},
    {"Backspace", input::KeyBackspace},
    {"Space", input::KeySpace},
    {"F1", input::KeyF1},
    {"F5", input::KeyF5},
    {"F10", input::KeyF10},
    {"y", 0x1579},
    {"n", 0x316E},
};

std::string Screen()
{
    std::string rows;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            char cell[8];
            std::snprintf(cell, sizeof cell, "%02x%02x", AttrAt(row, column), CharAt(row, column));
            rows += cell;
        }
        rows += '\n';
    }
    return rows;
}

std::string Hex(const std::string& bytes)
{
    std::string hex;
    for (unsigned char byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex + '\n';
}

// One step of a script: false for a word that names none.
bool QueueStep(const std::string& word)
{
    auto key = KeyCodes.find(word);
    if (key != KeyCodes.end()) {
        QueueKey(key->second);
        return true;
    }
    int column = 0, row = 0;
    char action[16];
    if (std::sscanf(word.c_str(), "%15[a-z]:%d,%d", action, &column, &row) != 3) return false;
    std::string what = action;
    if (what == "press" || what == "drag")
        QueueMouse(1, column, row);
    else if (what == "release")
        QueueMouse(0, column, row);
    else if (what == "click")
        QueueClick(column, row);
    else if (what == "right")
        QueueClick(column, row, 2);
    else
        return false;
    return true;
}

// The shell runs until its queued input is used up: out of the viewer, if it shows,
// and out of the menu, unless a panel or a box is left waiting.
bool RunShell(const std::vector<std::string>& steps, const std::function<void()>& atEnd)
{
    Boot();
    std::string program = "vrshell";
    char* argv[] = {program.data(), nullptr};
    shell::StartUp(1, argv);
    for (const std::string& step : steps) {
        if (!QueueStep(step)) {
            std::fprintf(stderr, "reference_screen: no key or mouse step %s\n", step.c_str());
            return false;
        }
    }
    QueueAction(atEnd);
    QueueKey(input::KeyEsc);
    QueueKey(input::KeyEsc);
    // A screen that waits for a key after the last queued one ends the run too.
    try {
        shell::RunMenu();
    } catch (const ProgramEnded&) {
    } catch (const InputExhausted&) {
    }
    platform::CloseAllFiles();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || (words[0] != "screen" && words[0] != "printout")) {
        std::fprintf(stderr, "usage: reference_screen screen|printout STEP...\n");
        return 2;
    }
    std::vector<std::string> steps(words.begin() + 1, words.end());
    const char* disk = std::getenv("VRSHELL_REFERENCE_DISK");
    fs::current_path(disk != nullptr ? disk : VRSHELL_DISK_DIR);
    // LPT1 is a file of this run's, unless the caller names another.
    char printer[] = "/tmp/vrshell-reference-XXXXXX";
    int fd = mkstemp(printer);
    if (fd < 0) return 1;
    close(fd);
    setenv("VRSHELL_LPT1", printer, 0);
    std::string shown;
    bool ran = RunShell(steps, [&] { shown = Screen(); });
    std::ifstream in(printer, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(printer);
    if (!ran) return 2;
    std::fputs(words[0] == "screen" ? shown.c_str() : Hex(bytes).c_str(), stdout);
    return 0;
}
