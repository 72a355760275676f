// The host for the web page: the emulated PC's screen, keyboard and mouse in a page,
// built with emscripten. The page runs on one thread with the program: whenever the
// program waits, it sleeps in vrshell_page_wait (asyncify unwinds it and rewinds it
// later), so the page takes its events, paints and plays its tones meanwhile; a
// waiting program has no timer at all, and costs nothing.

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/bios.h"
#include "platform/host.h"
#include "platform/host_loop.h"
#include "platform/input_queue.h"
#include "platform/memory.h"
#include "platform/web/page.h"
#include "platform/web/page_frame.h"
#include "platform/web/page_input.h"

namespace platform {

namespace {

using namespace web;

PageFrame Shown;
bool PointerTaken = false;
uint32_t ToneHertz = 0;

// KeyboardEvent.code and .key of the key the page is about to queue.
char KeyText[64];

}  // namespace

// The page's listeners run while the program waits: there is nothing to serve.
void ServeHostSignals() {}

// The page's screen is there from the start and stays as the program ends.
bool HostScreenShown() { return true; }

void DrawHostFrame()
{
    if (!PointerTaken && CurrentSetup().MouseDriver && Counters.MouseCalls > 0) {
        vrshell_page_take_pointer();
        PointerTaken = true;
    }
    std::vector<PageCell> changed = ChangedCells(Shown, ActiveScreenCells().data());
    if (!changed.empty()) vrshell_page_draw(changed.data(), static_cast<int>(changed.size()));
}

void AwaitHostInput(int timeoutMs) { vrshell_page_wait(timeoutMs); }

void TakeHostInput(bool& handedOver)
{
    PageInput input;
    while (vrshell_page_input(&input)) TakePageInput(input);
    DeliverInput(handedOver);
}

// The page paints only when the program lets it run.
void AfterWorkFrame() { vrshell_page_wait(0); }

// The tone sounds for the pause that follows it, as the page schedules it.
void BeginPause(uint32_t milliseconds)
{
    if (ToneHertz != 0) vrshell_page_tone(ToneHertz, milliseconds);
}

void HostStart()
{
    MachineSetup setup;
    setup.Display = Adapter::Vga;
    setup.VideoMode = 3;
    setup.MouseDriver = true;
    ResetMachine(setup);
    InitInputQueue();
    Shown = PageFrame{};
    PointerTaken = false;
    vrshell_page_start(KeyText, sizeof KeyText);
}

uint64_t HostMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void HostTone(uint32_t hertz) { ToneHertz = hertz; }

void HostSilence() { ToneHertz = 0; }

// /VER and /? write into video memory through the console driver, as on the PC, and
// the page shows that screen as the program ends.
void HostConsoleOutput(std::string_view) {}

void HostRestore() { ShowFrame(); }

void HostExit(int code)
{
    HostRestore();
    vrshell_page_exit(code);
    std::exit(code);
}

}  // namespace platform

// Called by the page in its key listener, between the program's steps: the key's BIOS
// code and shift flags (flags in bits 16-23), 0 for a key the program does not take,
// which the page then leaves to the browser.
extern "C" int vrshell_translate_key(int modifiers)
{
    using namespace platform;
    KeyText[sizeof KeyText - 1] = '\0';
    std::string_view code(KeyText);
    const char* key = KeyText + code.size() + 1;
    if (code.size() + 1 >= sizeof KeyText) key = "";
    web::KeyStroke stroke = web::TranslateKey(code, key, modifiers);
    if (stroke.Code == 0) return 0;
    return stroke.ShiftFlags << 16 | stroke.Code;
}
