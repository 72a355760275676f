#pragma once
// The page's side of the browser host: functions of page.js that the program calls.
// They run on the page's one thread, between the program's steps; only
// vrshell_page_wait suspends the program (it is named in ASYNCIFY_IMPORTS), so that
// the page takes its events and paints while the program waits.

#include <cstdint>

#include "platform/web/page_frame.h"
#include "platform/web/page_input.h"

extern "C" {

// Puts the screen into the page's screen element and starts listening to it. A key's
// KeyboardEvent.code and .key are written into keyText (two strings) before the page
// asks vrshell_translate_key for its code.
void vrshell_page_start(char* keyText, int keyTextSize);

// Gives the page the pointer: pointer events reach the program, and the context menu
// no longer opens over the screen.
void vrshell_page_take_pointer();

// The program sleeps until the page has queued input, a fetch has settled or
// timeoutMs have passed; -1 waits for the first two alone, 0 only lets the page run.
void vrshell_page_wait(int timeoutMs);

// Moves the oldest input the page queued into input; false when none is queued.
bool vrshell_page_input(platform::web::PageInput* input);

void vrshell_page_draw(const platform::web::PageCell* cells, int count);

// The tone of hertz for milliseconds, after the tones before it.
void vrshell_page_tone(uint32_t hertz, uint32_t milliseconds);

// A file of the disk, served beside the program. The fetch goes on while the program
// waits; its state: FetchPending, FetchDone, FetchMissing or FetchFailed.
int vrshell_page_fetch(const char* name);
int vrshell_page_fetch_state(int file);
double vrshell_page_fetch_received(int file);
double vrshell_page_file_size(int file);
// Copies up to count bytes from position into buffer; the count copied.
int vrshell_page_read(int file, double position, void* buffer, int count);
void vrshell_page_close(int file);

// LPT1: the page's printer takes the bytes of a printout, and hands them to the page
// as the printout ends. False, taking nothing, while the page has the printer off
// line.
bool vrshell_page_print(const void* bytes, int count);
void vrshell_page_end_printout();

// The program has ended with code; the page's screen shows its last frame.
void vrshell_page_exit(int code);
}

namespace platform::web {

constexpr int FetchPending = 0, FetchDone = 1, FetchMissing = 2, FetchFailed = 3;

}  // namespace platform::web
