// Fuzz target: the viewer on the headless machine, as the launcher opens it, over a
// random file and a random stream of keys, clicks, drags on the scroll bar, help, F5
// printouts (to a file, or to a printer that fails) and changes to the file while it
// is shown. An input ends where its queued items run out: the headless host then ends
// the viewer with InputExhausted, so no input can make the harness wait.
//
// Besides what the sanitizers catch, it stops on a viewer that leaves its text buffer
// or its hot zones behind when it returns.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/events.h"
#include "platform/headless/headless_host.h"
#include "shell/startup.h"
#include "viewer/text_buffer.h"
#include "viewer/viewer_window.h"

namespace {

using namespace platform::headless;

// The viewed file and the printer's file, in a folder of their own for the whole run.
struct Folder {
    std::string Path, Text, Printer;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vrshell-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        Path = pattern;
        Text = Path + "/INSTRUCT.TXT";
        Printer = Path + "/LPT1";
    }
    ~Folder() { std::filesystem::remove_all(Path); }
};

const Folder& Files()
{
    static const Folder folder;
    return folder;
}

void Require(bool holds)
{
    if (!holds) std::abort();
}

constexpr uint16_t KeyLowerY = 0x1579, KeyLowerN = 0x316E, KeyLetterA = 0x1E61;
constexpr uint16_t Keys[] = {
    input::KeyHome,     input::KeyEnd,  input::KeyUp,   input::KeyDown,  input::KeyLeft, input::KeyRight, input::KeyTab,
    input::KeyShiftTab, input::KeyPgUp, input::KeyPgDn, input::KeyEnter, input::KeyF1,   input::KeyF5,    input::KeyF10,
    input::KeySpace,    input::KeyEsc,  KeyLowerY,      KeyLowerN,       KeyLetterA,
};
constexpr int ScrollColumn = 79;

uint16_t AnyKey(FuzzedDataProvider& input)
{
    if (input.ConsumeIntegralInRange(0, 15) == 0) return input.ConsumeIntegral<uint16_t>();
    return input.PickValueInArray(Keys);
}

// Mostly the scroll bar and the hot-key line, where the zones are.
int AnyColumn(FuzzedDataProvider& input)
{
    return input.ConsumeBool() ? ScrollColumn : input.ConsumeIntegralInRange(1, 80);
}

int AnyRow(FuzzedDataProvider& input) { return input.ConsumeIntegralInRange(1, 25); }

std::string TextOf(FuzzedDataProvider& input)
{
    std::string piece = input.ConsumeRandomLengthString(1024);
    int repeats = input.ConsumeIntegralInRange(1, 128);
    std::string text;
    for (int i = 0; i < repeats; ++i) text += piece;
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A press, the moves of the held button, and its release: one gesture, queued whole,
// since a button held on a repeat zone takes only mouse items from the queue.
void QueueDrag(FuzzedDataProvider& input)
{
    int column = AnyColumn(input), row = AnyRow(input);
    QueueMouse(1, column, row);
    for (int moves = input.ConsumeIntegralInRange(0, 8); moves > 0; --moves) {
        if (input.ConsumeBool()) column = AnyColumn(input);
        row = AnyRow(input);
        QueueMouse(1, column, row);
    }
    QueueMouse(0, column, row);
}

// The file changes while the viewer shows it: cut, extended, or replaced by another.
void QueueChange(FuzzedDataProvider& input)
{
    const std::string& path = Files().Text;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0: {
        auto size = input.ConsumeIntegral<uint32_t>();
        QueueAction([path, size] {
            std::error_code ignored;
            auto now = std::filesystem::file_size(path, ignored);
            if (!ignored) std::filesystem::resize_file(path, now == 0 ? 0 : size % (now + 1), ignored);
        });
        break;
    }
    case 1: {
        std::string more = TextOf(input);
        QueueAction([path, more] { std::ofstream(path, std::ios::binary | std::ios::app) << more; });
        break;
    }
    default: {
        std::string other = TextOf(input);
        QueueAction([path, other] {
            WriteFile(path + ".new", other);
            std::error_code ignored;
            std::filesystem::rename(path + ".new", path, ignored);
        });
        break;
    }
    }
}

void QueueSteps(FuzzedDataProvider& input)
{
    for (int steps = 0; steps < 100 && input.remaining_bytes() > 0; ++steps) {
        switch (input.ConsumeIntegralInRange(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3: QueueKey(AnyKey(input)); break;
        case 4: QueueClick(AnyColumn(input), AnyRow(input), input.PickValueInArray<uint16_t>({1, 1, 1, 2, 4})); break;
        case 5:
        case 6: QueueDrag(input); break;
        case 7: QueueChange(input); break;
        default: {
            // Typed while the shell is busy (printing, dragging): straight into the BIOS buffer.
            uint16_t key = AnyKey(input);
            QueueAction([key] { TypeAhead(key); });
            break;
        }
        }
    }
}

void StartShell(FuzzedDataProvider& input)
{
    const bool failingPrinter = input.ConsumeIntegralInRange(0, 7) == 0;
    setenv("VRSHELL_LPT1", failingPrinter ? "/dev/full" : Files().Printer.c_str(), 1);
    WriteFile(Files().Printer, "");
    Boot(SetupFor(input.PickValueInArray(
        {platform::Adapter::Vga, platform::Adapter::Vga, platform::Adapter::Mda, platform::Adapter::Cga})));
    char program[] = "vrshell", noMouse[] = "/NOMOUSE";
    char* argv[] = {program, input.ConsumeIntegralInRange(0, 7) == 0 ? noMouse : nullptr, nullptr};
    shell::StartUp(argv[1] == nullptr ? 1 : 2, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    StartShell(input);
    std::string title = input.ConsumeIntegralInRange(0, 7) == 0 ? input.ConsumeRandomLengthString(300)
                                                                : "Instructions for Playing Vornhold Reach";
    WriteFile(Files().Text, TextOf(input));
    QueueSteps(input);

    // Leaving the viewer with input left opens it again, as the menu would.
    for (int opened = 0; opened < 8 && QueuedInput() > 0; ++opened) {
        try {
            viewer::ViewFile(3, 1, 20, 80, Files().Text, title, "Return", "when done reading");
        } catch (const InputExhausted&) {
            break;
        }
        Require(viewer::TextBuffer == nullptr);
        Require(input::HotZoneList == nullptr);
    }
    // What a viewer ended midway held.
    viewer::FreeTextBuffer();
    input::ClearHotZones();
    return 0;
}
