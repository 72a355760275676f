// The host for users: the emulated PC's screen, keyboard and mouse on a real terminal.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "platform/runtime.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_caps.h"

namespace platform {

namespace {

using namespace terminal;

// A lone Esc is told from the start of a sequence by the pause after it: terminals
// send a sequence in one write, a person needs far longer than this for two keys.
constexpr uint64_t EscapeWaitMs = 25;
// During long work the screen is sent at most this often.
constexpr uint64_t FrameIntervalMs = 30;
// The shell's beep tones: the Linux console needs their length with the frequency.
constexpr int ConsoleToneMs = 60;

constexpr const char* MouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* TooSmallNotice = "vrshell needs a terminal of at least 80 x 25";

TerminalCaps Caps;
KeyDecoder Decoder;
FrameSettings Settings;
Frame Shown;
std::deque<InputEvent> Queue;

termios Original;
bool HaveOriginal = false;
volatile sig_atomic_t FullScreen = 0;
bool MouseReporting = false;
bool TooSmall = false;
bool NoticeShown = false;
bool ToneSounding = false;
uint64_t LastFrameAt = 0;
uint64_t PendingSince = 0;

int WakePipe[2] = {-1, -1};
volatile sig_atomic_t ResizePending = 0, StopPending = 0, ContinuePending = 0;

// Everything that gives the terminal back, made up front so that a crash handler can
// write it without building anything.
char RestoreBytes[160];
size_t RestoreLength = 0;

uint64_t Now() { return HostMilliseconds(); }

void WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void WriteOut(const std::string& bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

void BuildRestoreBytes()
{
    // Mouse reporting off, colours reset, cursor shown, line wrap on, main screen.
    std::string restore = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
    // The Linux console has no second screen, and keeps bell settings after we end.
    if (Caps.LinuxConsole) restore += "\x1b[10]\x1b[11]\x1b[H\x1b[2J";
    RestoreLength = std::min(restore.size(), sizeof RestoreBytes);
    std::copy_n(restore.begin(), RestoreLength, RestoreBytes);
}

void WakeUp()
{
    char byte = 1;
    ssize_t ignored = write(WakePipe[1], &byte, 1);
    (void)ignored;
}

void OnSignal(int number)
{
    int saved = errno;
    switch (number) {
    case SIGWINCH: ResizePending = 1; break;
    case SIGTSTP: StopPending = 1; break;
    case SIGCONT: ContinuePending = 1; break;
    default: RequestBreak(); break;
    }
    WakeUp();
    errno = saved;
}

// Only async-signal-safe calls: give the terminal back, then die as the signal says.
void OnCrash(int number)
{
    if (FullScreen) {
        WriteAll(STDOUT_FILENO, RestoreBytes, RestoreLength);
        tcsetattr(STDIN_FILENO, TCSANOW, &Original);
    }
    signal(number, SIG_DFL);
    raise(number);
}

void Handle(int number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == OnCrash ? SA_RESETHAND : SA_RESTART;
    sigaction(number, &action, nullptr);
}

void InstallSignalHandlers()
{
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) FatalError("cannot create a pipe");
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) Handle(number, OnSignal);
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Handle(number, OnCrash);
}

void QuerySize()
{
    winsize size{};
    int rows = ScreenRows, columns = ScreenColumns;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    TooSmall = rows < ScreenRows || columns < ScreenColumns;
    Settings.Left = std::max(0, (columns - ScreenColumns) / 2);
    Settings.Top = std::max(0, (rows - ScreenRows) / 2);
    Settings.Columns = columns;
    Settings.Rows = rows;
}

// Everything the terminal shows is unknown: the next frame paints it all.
void ForgetShownFrame()
{
    Shown = Frame{};
    MouseReporting = false;
    NoticeShown = false;
}

void SetRawMode()
{
    termios raw = Original;
    raw.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw.c_cflag = (raw.c_cflag & static_cast<tcflag_t>(~(CSIZE | PARENB))) | CS8;
    // Reads never block; poll() does the waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void EnterFullScreen()
{
    if (FullScreen) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        FatalError("standard input and output must be a terminal to show the screen");
    if (!HaveOriginal) {
        tcgetattr(STDIN_FILENO, &Original);
        HaveOriginal = true;
    }
    SetRawMode();
    FullScreen = 1;
    Handle(SIGTSTP, OnSignal);
    Handle(SIGCONT, OnSignal);
    QuerySize();
    ForgetShownFrame();
    WriteOut("\x1b[?1049h\x1b[?7l");
}

// Mouse and key reports already on their way are read and dropped, so that they do
// not end up at the shell prompt after us.
void DrainInput()
{
    char buffer[1024];
    for (int round = 0; round < 10; ++round) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) return;
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return;
    }
}

void LeaveFullScreen()
{
    if (!FullScreen) return;
    FullScreen = 0;
    WriteAll(STDOUT_FILENO, RestoreBytes, RestoreLength);
    tcdrain(STDOUT_FILENO);
    DrainInput();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &Original);
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
}

CursorState BiosCursor()
{
    CursorState cursor;
    cursor.Column = PeekByte(BiosDataSegment, CursorPositionOffset);
    cursor.Row = PeekByte(BiosDataSegment, CursorPositionOffset + 1);
    cursor.Visible = (PeekByte(BiosDataSegment, CursorStartLineOffset) & 0x20) == 0;
    return cursor;
}

std::string NoticeFrame()
{
    winsize size{};
    int columns = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : ScreenColumns;
    std::string notice(TooSmallNotice);
    return "\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + notice.substr(0, static_cast<size_t>(columns));
}

void ShowFrame()
{
    EnterFullScreen();
    std::string out;
    if (!MouseReporting && Caps.Mouse && Counters.MouseCalls > 0) {
        out += MouseOn;
        MouseReporting = true;
    }
    if (TooSmall) {
        if (!NoticeShown) out += NoticeFrame();
        NoticeShown = true;
        Shown.Valid = false;
        Shown.CursorShown = 0;
    } else {
        NoticeShown = false;
        uint16_t cells[ScreenCells];
        uint16_t segment = ActiveScreenSegment();
        for (int i = 0; i < ScreenCells; ++i) cells[i] = PeekWord(segment, static_cast<uint16_t>(2 * i));
        out += RenderFrame(Shown, Settings, cells, BiosCursor());
    }
    if (!out.empty()) WriteOut(out);
    LastFrameAt = Now();
}

void ShowFrameIfDue()
{
    if (!FullScreen || Now() - LastFrameAt >= FrameIntervalMs) ShowFrame();
}

void MoveMouse(const InputEvent& e)
{
    int column = std::clamp(e.Column - Settings.Left, 1, ScreenColumns);
    int row = std::clamp(e.Row - Settings.Top, 1, ScreenRows);
    MouseDriver.X = MouseUnitsOfCell(column);
    MouseDriver.Y = MouseUnitsOfCell(row);
    MouseDriver.Buttons = e.Buttons;
}

// Keys go into the BIOS buffer; the mouse state changes one button change per call,
// so that the shell, which polls the state, sees a press and release that arrived
// together as two states. Moves between them are applied as they come.
bool ApplyQueued(bool& buttonsChanged)
{
    bool applied = false;
    while (!Queue.empty()) {
        const InputEvent& e = Queue.front();
        if (e.Mouse) {
            bool change = e.Buttons != MouseDriver.Buttons;
            if (change && buttonsChanged) break;
            buttonsChanged = buttonsChanged || change;
            MoveMouse(e);
        } else {
            PushKey(e.Code, e.ShiftFlags);
        }
        Queue.pop_front();
        applied = true;
    }
    return applied;
}

void Decoded(const std::vector<InputEvent>& events) { Queue.insert(Queue.end(), events.begin(), events.end()); }

// Takes what the terminal has sent, without waiting.
void ReadInput()
{
    char buffer[4096];
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Readable but empty: the terminal is gone, as with SIGHUP.
            RequestBreak();
            return;
        }
        std::vector<InputEvent> events;
        DecodeBytes(Decoder, std::string_view(buffer, static_cast<size_t>(n)), events);
        Decoded(events);
        PendingSince = Now();
    }
}

void EndLoneEscape()
{
    if (!InputPending(Decoder) || Now() - PendingSince < EscapeWaitMs) return;
    std::vector<InputEvent> events;
    DecodePendingAsComplete(Decoder, events);
    Decoded(events);
}

int EscapeTimeout()
{
    if (!InputPending(Decoder)) return -1;
    uint64_t waited = Now() - PendingSince;
    return waited >= EscapeWaitMs ? 0 : static_cast<int>(EscapeWaitMs - waited);
}

// Blocks until the terminal or a signal has something, or the timeout (-1: none) passes.
void WaitForInput(int timeoutMs)
{
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    poll(p, 2, timeoutMs);
}

void StopAndContinue()
{
    LeaveFullScreen();
    raise(SIGTSTP);
    EnterFullScreen();
    ShowFrame();
}

void ServiceSignals()
{
    char drain[64];
    while (read(WakePipe[0], drain, sizeof drain) > 0) {
    }
    if (BreakRequested()) ExitProgram(UserBreakExitCode);
    if (!FullScreen) return;
    if (StopPending) {
        StopPending = 0;
        ContinuePending = 0;
        StopAndContinue();
    }
    if (ContinuePending) {
        // Whoever had the terminal meanwhile may have changed its modes and screen.
        ContinuePending = 0;
        SetRawMode();
        WriteOut("\x1b[?1049h\x1b[?7l");
        ForgetShownFrame();
        ShowFrame();
    }
    if (ResizePending) {
        ResizePending = 0;
        QuerySize();
        bool mouse = MouseReporting;
        ForgetShownFrame();
        MouseReporting = mouse;
        ShowFrame();
    }
}

void TakeInput(bool& buttonsChanged)
{
    ReadInput();
    EndLoneEscape();
    ServiceSignals();
    ApplyQueued(buttonsChanged);
}

}  // namespace

void HostStart()
{
    Caps = ReadTerminalCaps(STDOUT_FILENO);
    Decoder = KeyDecoder{};
    Decoder.Utf8 = Caps.Utf8;
    Decoder.BackspaceIsCtrlH = Caps.BackspaceIsCtrlH;
    Decoder.KeyStrings = Caps.Keys;
    Settings.Colours = ColourModeOf(Caps);
    Settings.Utf8 = Caps.Utf8;
    Settings.ScrollRegion = Caps.ScrollRegion;
    Settings.BackColourErase = Caps.BackColourErase;
    Settings.Strings = Caps.Strings;
    BuildRestoreBytes();
    MachineSetup setup;
    setup.Display = Adapter::Vga;
    setup.VideoMode = Caps.Colours > 0 ? 3 : 7;
    setup.MouseDriver = Caps.Mouse;
    ResetMachine(setup);
    InstallSignalHandlers();
}

void HostIdle()
{
    ServiceSignals();
    ShowFrame();
    bool buttonsChanged = false;
    if (ApplyQueued(buttonsChanged)) return;
    WaitForInput(EscapeTimeout());
    TakeInput(buttonsChanged);
}

void HostPoll()
{
    ServiceSignals();
    ShowFrameIfDue();
    bool buttonsChanged = false;
    TakeInput(buttonsChanged);
}

void HostDelay(uint32_t milliseconds)
{
    ServiceSignals();
    ShowFrameIfDue();
    bool buttonsChanged = false;
    uint64_t end = Now() + milliseconds;
    for (uint64_t now = Now(); now < end; now = Now()) {
        int timeout = static_cast<int>(end - now);
        int escape = EscapeTimeout();
        WaitForInput(escape >= 0 ? std::min(timeout, escape) : timeout);
        TakeInput(buttonsChanged);
        ShowFrameIfDue();
    }
}

uint64_t HostMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void HostTone(uint32_t hertz)
{
    // Other terminals have only their one bell: it rings once for a beep, at the
    // first tone after silence.
    if (Caps.LinuxConsole)
        WriteOut("\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(ConsoleToneMs) + "]\a");
    else if (!ToneSounding)
        WriteOut("\a");
    ToneSounding = true;
}

void HostSilence() { ToneSounding = false; }

void HostConsoleOutput(std::string_view cp437Text)
{
    // With the full screen up, the text is on the emulated screen already.
    if (FullScreen) return;
    WriteOut(ConsoleText(cp437Text, Caps.Utf8));
}

void HostRestore() { LeaveFullScreen(); }

void HostExit(int code)
{
    HostRestore();
    std::fflush(stdout);
    std::exit(code);
}

}  // namespace platform
