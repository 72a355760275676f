// The host for Windows users: the emulated PC's screen, keyboard and mouse on the
// Windows console, which is itself a grid of cells with the PC's attributes and
// whose key events carry the PC's scan codes.

#include <windows.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/focus.h"
#include "platform/host.h"
#include "platform/host_loop.h"
#include "platform/input_queue.h"
#include "platform/memory.h"
#include "platform/runtime.h"
#include "platform/size_notice.h"
#include "platform/win32/system_text.h"
#include "platform/winconsole/console_frame.h"
#include "platform/winconsole/console_input.h"

namespace platform {

namespace {

using namespace winconsole;

constexpr WORD BlankAttribute = 0x07;

HANDLE Input = INVALID_HANDLE_VALUE;
HANDLE Previous = INVALID_HANDLE_VALUE;  // the screen buffer shown before ours
HANDLE Screen = INVALID_HANDLE_VALUE;
HANDLE Wake = nullptr;  // set by the control handler
DWORD OriginalInputMode = 0;
volatile LONG FullScreen = 0;
bool MouseInput = false;

COORD WindowSize{0, 0};
COORD WindowOrigin{0, 0};  // the buffer cell at the window's top-left corner
Layout Place;
ConsoleFrame Shown;
bool NoticeShown = false;
CONSOLE_CURSOR_INFO ShownCursorInfo{};
COORD ShownCursorAt{-1, -1};
bool CursorKnown = false;

uint32_t ToneHertz = 0;

// A console may take the change of its active buffer as a request to carry out later,
// as wine's does, and drops the requests it has not carried out when the last program
// leaves it: the old screen and its cursor would never come back. It answers a
// question only after the requests before it, so one question keeps what was given
// back from being lost as the program ends.
void AwaitConsole(HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
}

// Only what a crashing process can still do: the console's own buffer and modes back.
void GiveConsoleBack()
{
    SetConsoleMode(Input, OriginalInputMode);
    SetConsoleActiveScreenBuffer(Previous);
    AwaitConsole(Previous);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*)
{
    if (FullScreen) GiveConsoleBack();
    return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int number)
{
    if (FullScreen) GiveConsoleBack();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// Runs on a thread of its own. The break is served by the shell's thread, which
// runs the exit hooks and ends the program; after a close the system ends the
// process as soon as this returns, so it waits for that instead.
BOOL WINAPI OnControlEvent(DWORD event)
{
    RequestBreak();
    SetEvent(Wake);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
    return TRUE;
}

bool HasMouse()
{
    DWORD buttons = 0;
    return GetNumberOfConsoleMouseButtons(&buttons) && buttons > 0;
}

void SetInputMode()
{
    // Ctrl+C and Ctrl+Break go to the control handler. While the shell reads the
    // mouse, quick-edit (the console's own selection) is off.
    DWORD mode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    mode |= OriginalInputMode & ENABLE_INSERT_MODE;
    mode |= MouseInput ? ENABLE_MOUSE_INPUT : OriginalInputMode & ENABLE_QUICK_EDIT_MODE;
    SetConsoleMode(Input, mode);
}

// Everything the console shows is unknown: the next frame writes it all.
void ForgetShownFrame()
{
    Shown.Valid = false;
    NoticeShown = false;
    CursorKnown = false;
}

void ClearBuffer()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(Screen, &info)) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), written = 0;
    FillConsoleOutputCharacterW(Screen, L' ', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(Screen, BlankAttribute, cells, COORD{0, 0}, &written);
}

// The buffer is made as large as the window, so that the console shows no scroll
// bars and the screen stays where it was put.
void FollowWindowSize()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(Screen, &info)) return;
    COORD window{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                 static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    if (window.X == WindowSize.X && window.Y == WindowSize.Y) return;
    if (window.X != info.dwSize.X || window.Y != info.dwSize.Y) {
        if (SetConsoleScreenBufferSize(Screen, window)) GetConsoleScreenBufferInfo(Screen, &info);
    }
    WindowSize = window;
    WindowOrigin = COORD{info.srWindow.Left, info.srWindow.Top};
    Place = LayoutFor(info.srWindow.Left, info.srWindow.Top, window.X, window.Y);
    ForgetShownFrame();
    ClearBuffer();
}

// The step that failed, and what the system says of it.
[[noreturn]] void ConsoleFailure(std::string_view step, DWORD error = GetLastError())
{
    FatalError(std::string(step) + ": " + SystemErrorText(error));
}

void EnterFullScreen()
{
    if (FullScreen) return;
    if (!GetConsoleMode(Input, &OriginalInputMode)) {
        // A process without any console (started detached, or whose console host never
        // came up) has no console code page either.
        DWORD error = GetLastError();
        if (GetConsoleCP() == 0) ConsoleFailure("there is no console to show the screen on", error);
        ConsoleFailure("standard input must be a console to show the screen", error);
    }
    Previous = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (Previous == INVALID_HANDLE_VALUE) ConsoleFailure("cannot open the console's screen");
    Screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (Screen == INVALID_HANDLE_VALUE) ConsoleFailure("cannot open a screen buffer on the console");
    if (!SetConsoleActiveScreenBuffer(Screen)) ConsoleFailure("cannot show a screen buffer on the console");
    FullScreen = 1;
    SetInputMode();
    WindowSize = COORD{0, 0};
    FollowWindowSize();
}

void LeaveFullScreen()
{
    if (!FullScreen) return;
    FullScreen = 0;
    // Keys and clicks still on their way are dropped, so that they do not reach the
    // program that has the console after us.
    FlushConsoleInputBuffer(Input);
    GiveConsoleBack();
    CloseHandle(Screen);
    CloseHandle(Previous);
    Screen = Previous = INVALID_HANDLE_VALUE;
    MouseInput = false;
}

void ShowNotice()
{
    if (NoticeShown) return;
    ClearBuffer();
    std::vector<NoticeRow> rows = SizeNotice(WindowSize.X, WindowSize.Y);
    auto cellOf = [](const NoticeRow& row) {
        return COORD{static_cast<SHORT>(WindowOrigin.X + row.Column), static_cast<SHORT>(WindowOrigin.Y + row.Row)};
    };
    for (const NoticeRow& row : rows) {
        std::wstring text(row.Text.begin(), row.Text.end());
        DWORD written = 0;
        WriteConsoleOutputCharacterW(Screen, text.data(), static_cast<DWORD>(text.size()), cellOf(row), &written);
    }
    CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(Screen, &hidden);
    // The hidden cursor rests on the notice's first line, where a reader starts.
    if (!rows.empty()) SetConsoleCursorPosition(Screen, cellOf(rows.front()));
    NoticeShown = true;
    Shown.Valid = false;
    CursorKnown = false;
}

void WriteRun(const uint16_t* cells, const CellRun& run)
{
    CHAR_INFO out[ScreenColumns];
    int length = run.Last - run.First + 1;
    for (int i = 0; i < length; ++i) out[i] = CellInfo(cells[run.Row * ScreenColumns + run.First + i]);
    SMALL_RECT region{static_cast<SHORT>(Place.Place.Left + run.First), static_cast<SHORT>(Place.Place.Top + run.Row),
                      static_cast<SHORT>(Place.Place.Left + run.Last), static_cast<SHORT>(Place.Place.Top + run.Row)};
    WriteConsoleOutputW(Screen, out, COORD{static_cast<SHORT>(length), 1}, COORD{0, 0}, &region);
}

void SetCursorInfo(const CONSOLE_CURSOR_INFO& info)
{
    if (CursorKnown && info.bVisible == ShownCursorInfo.bVisible && info.dwSize == ShownCursorInfo.dwSize) return;
    SetConsoleCursorInfo(Screen, &info);
    ShownCursorInfo = info;
}

void SetCursorAt(int column, int row)
{
    COORD at{static_cast<SHORT>(Place.Place.Left + column), static_cast<SHORT>(Place.Place.Top + row)};
    if (CursorKnown && at.X == ShownCursorAt.X && at.Y == ShownCursorAt.Y) return;
    SetConsoleCursorPosition(Screen, at);
    ShownCursorAt = at;
}

// The cursor the PC shows, or, while it hides it, the hidden cursor on the focus,
// which screen readers and braille displays follow; it is hidden before it moves
// there, so that the move never shows.
void ShowCursor()
{
    int column = PeekByte(BiosDataSegment, CursorPositionOffset);
    int row = PeekByte(BiosDataSegment, CursorPositionOffset + 1);
    CONSOLE_CURSOR_INFO info =
        CursorInfoFor(PeekByte(BiosDataSegment, CursorStartLineOffset), PeekByte(BiosDataSegment, CursorEndLineOffset));
    if (row >= ScreenRows || column >= ScreenColumns) info.bVisible = FALSE;
    if (info.bVisible) {
        SetCursorAt(column, row);
        SetCursorInfo(info);
    } else {
        SetCursorInfo(info);
        FocusCell focus = Focus();
        SetCursorAt(focus.Column, focus.Row);
    }
    CursorKnown = true;
}

// While the notice hides the screen, no click acts on it, and keys go to the notice.
void TakeHidden(const INPUT_RECORD& record)
{
    if (record.EventType == KEY_EVENT) SizeNoticeKey(TranslateKey(record.Event.KeyEvent).Code);
}

}  // namespace

void ServeHostSignals()
{
    if (BreakRequested()) ExitProgram(UserBreakExitCode);
}

bool HostScreenShown() { return FullScreen != 0; }

void DrawHostFrame()
{
    EnterFullScreen();
    if (!MouseInput && CurrentSetup().MouseDriver && Counters.MouseCalls > 0) {
        MouseInput = true;
        SetInputMode();
    }
    FollowWindowSize();
    if (!Place.Fits) {
        ShowNotice();
    } else {
        NoticeShown = false;
        std::array<uint16_t, ScreenCells> cells = ActiveScreenCells();
        for (const CellRun& run : ChangedRuns(Shown, cells.data())) WriteRun(cells.data(), run);
        ShowCursor();
    }
}

void AwaitHostInput(int timeoutMs)
{
    HANDLE handles[2] = {Wake, Input};
    WaitForMultipleObjects(2, handles, FALSE, timeoutMs == NoTimeout ? INFINITE : static_cast<DWORD>(timeoutMs));
}

// A change of the window's size is seen before the input that comes after it, so
// that no key acts on a screen the size notice already hides.
void TakeHostInput(bool& handedOver)
{
    ServeHostSignals();
    FollowWindowSize();
    for (;;) {
        DWORD pending = 0;
        INPUT_RECORD records[64];
        DWORD got = 0;
        if (!GetNumberOfConsoleInputEvents(Input, &pending) ||
            (pending > 0 && !ReadConsoleInputW(Input, records, std::min<DWORD>(pending, 64), &got))) {
            // The console is gone, as with a closed terminal.
            RequestBreak();
            break;
        }
        if (got == 0) break;
        for (DWORD i = 0; i < got; ++i) {
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT)
                FollowWindowSize();
            else if (Place.Fits)
                TakeRecord(records[i], Place.Place);
            else
                TakeHidden(records[i]);
        }
    }
    ServeHostSignals();
    DeliverInput(handedOver);
}

// The console shows what is written as it is written.
void AfterWorkFrame() {}

// The tone sounds for the pause that follows it; Beep returns when it has.
void BeginPause(uint32_t milliseconds)
{
    if (ToneHertz != 0) Beep(ToneHertz, milliseconds);
}

void HostStart()
{
    Input = GetStdHandle(STD_INPUT_HANDLE);
    if (Wake == nullptr) Wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    SetUnhandledExceptionFilter(OnCrash);
    std::signal(SIGABRT, OnAbort);
    MachineSetup setup;
    setup.Display = Adapter::Vga;
    setup.VideoMode = 3;
    setup.MouseDriver = HasMouse();
    ResetMachine(setup);
    InitInputQueue();
}

uint64_t HostMilliseconds() { return GetTickCount64(); }

void HostTone(uint32_t hertz) { ToneHertz = hertz; }

void HostSilence() { ToneHertz = 0; }

// The text goes out as a whole, or the program ends with the reason: an answer of
// /VER that nobody got must not end with 0.
void HostConsoleOutput(std::string_view cp437Text)
{
    // With the full screen up, the text is on the emulated screen already.
    if (FullScreen) return;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) FatalError("cannot write the text: standard output is closed");
    DWORD mode = 0, written = 0;
    bool delivered;
    if (GetConsoleMode(out, &mode)) {
        std::wstring text;
        for (char c : cp437Text) {
            if (c == '\n') text += L'\r';
            text += c == '\n' ? L'\n' : static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(c)));
        }
        delivered = WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    } else {
        // Redirected, the bytes stay code page 437, as a DOS program's output does.
        std::string text;
        for (char c : cp437Text) {
            if (c == '\n') text += '\r';
            text += c;
        }
        delivered =
            ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    }
    if (!delivered) FatalError("cannot write the text: " + SystemErrorText(GetLastError()));
}

void HostRestore() { LeaveFullScreen(); }

// What is left of the text goes out as the C library ends.
void HostExit(int code)
{
    HostRestore();
    std::exit(code);
}

}  // namespace platform
