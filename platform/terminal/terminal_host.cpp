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
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/error_tone.h"
#include "platform/focus.h"
#include "platform/host.h"
#include "platform/host_loop.h"
#include "platform/input_queue.h"
#include "platform/memory.h"
#include "platform/runtime.h"
#include "platform/size_notice.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_caps.h"

namespace platform {

namespace {

using namespace terminal;

// The shell's beep tones: the Linux console needs their length with the frequency.
constexpr int ConsoleToneMs = BeepNoteMs;
// At most this much input is taken per call, so that a flood of reports cannot keep
// the shell from its work, its screen and its signals.
constexpr size_t InputPerCall = 64 * 1024;
// Leaving, input is read and dropped until the terminal has been quiet this long (or
// the Esc wait, if longer): the rest of a key sequence that a slow link split, reports
// and keys still on their way. A key held down cannot keep the program longer than
// the limit.
constexpr uint64_t DrainQuietMs = 150, DrainLimitMs = 2000;

TerminalCaps Caps;
KeyDecoder Decoder;
FrameSettings Settings;
Frame Shown;
bool StandardOutputClosed = false;

termios Original;
bool HaveOriginal = false;
volatile sig_atomic_t FullScreen = 0;
bool MouseReporting = false;
bool TooSmall = false;
bool NoticeShown = false;
bool ToneSounding = false;
bool SideMarginsAsked = false;
uint64_t PendingSince = 0;

int WakePipe[2] = {-1, -1};
volatile sig_atomic_t ResizePending = 0, StopPending = 0, ContinuePending = 0;

// Everything that gives the terminal back, made up front so that a crash handler can
// write it without building anything; made again into the other buffer when the size
// changes, since the margins it resets span the terminal's rows.
struct RestoreBuffer {
    char Bytes[512];
    size_t Length = 0;
};
RestoreBuffer RestoreBuffers[2];
volatile sig_atomic_t RestoreShown = 0;

uint64_t Now() { return HostMilliseconds(); }

bool WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void WriteOut(const std::string& bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

// A screen of our own where the terminal has a second one (the user's is kept), the
// last column written without a wrap, the cursor keys in the mode the key strings of
// the description are for, the alternate character set made available where lines
// are drawn in it; and, where the terminal may have side margins, the question whether
// it has.
std::string SetUpBytes()
{
    const TerminalStrings& t = Caps.Strings;
    std::string setUp = t.AltScreenOn + t.AutoWrapOff + t.KeypadOn;
    if (DrawsLines(Settings)) setUp += t.LineSetEnable;
    if (Caps.SideMarginsToAsk && !SideMarginsAsked) setUp += SideMarginsQuery;
    SideMarginsAsked = true;
    return setUp;
}

// No mouse reports, the terminal's own colours and characters, the cursor, the margins
// of the whole screen, line wrap and the keypad as a shell expects them; blank, as the
// PC's screen is left (where the terminal has no second screen, or, as GNU screen may,
// ignores it, the last picture would otherwise stay); then the user's screen again.
void BuildRestoreBytes()
{
    const TerminalStrings& t = Caps.Strings;
    std::string restore = std::string(MouseSgrOff) + MouseDragOff + MouseClicksOff + t.AttributesOff;
    if (DrawsLines(Settings)) restore += t.LineSetOff;
    restore += t.CursorNormal;
    if (t.ScrollMargins.Present) restore += Expand(t.ScrollMargins, 0, Settings.Rows - 1);
    if (Settings.SideMargins) restore += t.ClearSideMargins;
    restore += t.AutoWrapOn + t.KeypadOff;
    restore += ScreenErase(t) + t.AltScreenOff;
    // The Linux console keeps bell settings after we end.
    if (Caps.LinuxConsole) restore += std::string(LinuxToneDefault) + LinuxToneLengthDefault;
    RestoreBuffer& next = RestoreBuffers[1 - RestoreShown];
    next.Length = std::min(restore.size(), sizeof next.Bytes);
    std::copy_n(restore.begin(), next.Length, next.Bytes);
    RestoreShown = 1 - RestoreShown;
}

void WriteRestoreBytes()
{
    const RestoreBuffer& restore = RestoreBuffers[RestoreShown];
    WriteAll(STDOUT_FILENO, restore.Bytes, restore.Length);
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

// Signals whose default action ends the program, other than the user's break: a
// crash, or a signal nobody should send us. The program dies of them as it would
// have, with the terminal given back first.
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGSYS,  SIGTRAP,   SIGPIPE,
                                SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// ncurses ends the program itself when memory runs out while it reads terminfo: it
// says "Out of memory" and exits with 1, which a start script takes for "start the
// game", and a few of its paths go on with the null they got and crash. While it
// reads, standard error is kept from it, and its exit or crash ends the program as
// an internal failure does: one line of ours and 254. Nothing needs restoring yet.
volatile sig_atomic_t ReadingTerminfo = 0;
int HeldStandardError = -1;
bool TerminfoExitGuarded = false;

// Only async-signal-safe calls: it may run in a crash handler.
void GiveBackStandardError()
{
    ReadingTerminfo = 0;
    if (HeldStandardError < 0) return;
    dup2(HeldStandardError, STDERR_FILENO);
    close(HeldStandardError);
    HeldStandardError = -1;
}

[[noreturn]] void EndWhileReadingTerminfo(const char* line)
{
    GiveBackStandardError();
    WriteAll(STDERR_FILENO, line, std::strlen(line));
    _exit(InternalFailureExitCode);
}

void OnExitWhileReadingTerminfo()
{
    if (ReadingTerminfo) EndWhileReadingTerminfo("vrshell: out of memory\n");
}

// Standard error goes to /dev/null while ncurses reads, when it can be held meanwhile.
void KeepStandardErrorFromTerminfo()
{
    if (!TerminfoExitGuarded) TerminfoExitGuarded = std::atexit(OnExitWhileReadingTerminfo) == 0;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    HeldStandardError = null >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : -1;
    if (HeldStandardError >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    ReadingTerminfo = 1;
}

TerminalCaps ReadTerminfo()
{
    KeepStandardErrorFromTerminfo();
    TerminalCaps caps = ReadTerminalCaps(STDOUT_FILENO);
    GiveBackStandardError();
    return caps;
}

// Only async-signal-safe calls: give the terminal back, then die as the signal says.
void OnFatalSignal(int number)
{
    if (ReadingTerminfo) EndWhileReadingTerminfo("vrshell: the terminal's description (terminfo) could not be read\n");
    if (FullScreen) {
        WriteRestoreBytes();
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &Original);
    }
    signal(number, SIG_DFL);
    raise(number);
}

void Handle(int number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == OnFatalSignal ? SA_RESETHAND : SA_RESTART;
    sigaction(number, &action, nullptr);
}

void InstallSignalHandlers()
{
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) FatalError("cannot create a pipe");
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) Handle(number, OnSignal);
    for (int number : FatalSignals) Handle(number, OnFatalSignal);
}

// A standard channel closed by whoever started us would be taken by the next file we
// open, and the text meant for it would go there (the version text into the printer).
// Each is held by /dev/null instead; standard output remembers that it was closed.
void HoldClosedStandardChannels()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
        if (fd == STDOUT_FILENO) StandardOutputClosed = true;
    }
}

void QuerySize()
{
    winsize size{};
    int rows = ScreenRows, columns = ScreenColumns;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    TooSmall = TooSmallForScreen(columns, rows);
    Settings.Left = std::max(0, (columns - ScreenColumns) / 2);
    Settings.Top = std::max(0, (rows - ScreenRows) / 2);
    Settings.Columns = columns;
    Settings.Rows = rows;
    BuildRestoreBytes();
}

// Everything the terminal shows is unknown: the next frame paints it all.
void ForgetShownFrame()
{
    Margins scroll = Shown.Scroll;
    Shown = Frame{};
    Shown.Scroll = scroll;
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
    if (!Caps.FullScreen) FatalError("this terminal (TERM=" + Caps.Term + ") cannot show a full screen");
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
    WriteOut(SetUpBytes());
}

// What the terminal still sends is read and dropped while echo is off, so that none
// of it ends up at the shell prompt after us; what comes after the quiet wait is
// flushed with the modes.
void DrainInput()
{
    char buffer[1024];
    uint64_t quiet = std::max<uint64_t>(DrainQuietMs, static_cast<uint64_t>(Caps.EscapeDelayMs));
    uint64_t end = Now() + DrainLimitMs;
    for (uint64_t now = Now(); now < end; now = Now()) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int wait = static_cast<int>(std::min(quiet, end - now));
        int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (p.revents & POLLIN) == 0) return;
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return;
    }
}

void LeaveFullScreen()
{
    if (!FullScreen) return;
    FullScreen = 0;
    WriteRestoreBytes();
    Shown.Scroll = {};
    tcdrain(STDOUT_FILENO);
    DrainInput();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &Original);
    signal(SIGTSTP, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
}

// The BIOS cursor, and the focus for the hidden cursor to rest on.
CursorState ScreenCursor()
{
    CursorState cursor;
    cursor.Column = PeekByte(BiosDataSegment, CursorPositionOffset);
    cursor.Row = PeekByte(BiosDataSegment, CursorPositionOffset + 1);
    cursor.Visible = (PeekByte(BiosDataSegment, CursorStartLineOffset) & 0x20) == 0;
    FocusCell focus = Focus();
    cursor.FocusRow = focus.Row;
    cursor.FocusColumn = focus.Column;
    return cursor;
}

// The hidden cursor ends on the notice's first line, where a reader starts.
std::string NoticeFrame()
{
    const TerminalStrings& t = Caps.Strings;
    std::string out = t.AttributesOff + t.CursorHidden + ScreenErase(t);
    std::vector<NoticeRow> rows = SizeNotice(Settings.Columns, Settings.Rows);
    for (const NoticeRow& row : rows) out += Expand(t.Move, row.Row, row.Column) + row.Text;
    if (!rows.empty()) out += Expand(t.Move, rows.front().Row, rows.front().Column);
    return out;
}

MouseSample SampleOf(const InputEvent& e)
{
    int column = std::clamp(e.Column - Settings.Left, 1, ScreenColumns);
    int row = std::clamp(e.Row - Settings.Top, 1, ScreenRows);
    return {e.Buttons, MouseUnitsOfCell(column), MouseUnitsOfCell(row)};
}

// A terminal that knows the side margins' mode (set, reset or set for good) can have
// them; one that has them reset for good cannot.
void TakeModeReport(const InputEvent& e)
{
    if (e.Mode != SideMarginsMode || !Caps.SideMarginsToAsk) return;
    Settings.SideMargins = e.ModeState >= 1 && e.ModeState <= 3;
    BuildRestoreBytes();
}

// While the size notice hides the screen, nothing but its way out may act.
void Decoded(const std::vector<InputEvent>& events)
{
    for (const InputEvent& e : events) {
        if (e.Mode != 0) {
            TakeModeReport(e);
        } else if (TooSmall) {
            if (!e.Mouse) SizeNoticeKey(e.Code);
        } else if (e.Mouse) {
            TakeMouse(SampleOf(e));
        } else {
            TakeKey(e.Code, e.ShiftFlags);
        }
    }
}

// Takes what the terminal has sent, without waiting.
void ReadInput()
{
    char buffer[4096];
    for (size_t taken = 0; taken < InputPerCall; taken += sizeof buffer) {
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

uint64_t EscapeWaitMs() { return static_cast<uint64_t>(Caps.EscapeDelayMs); }

void EndLoneEscape()
{
    if (!WaitsForEscapeDelay(Decoder) || Now() - PendingSince < EscapeWaitMs()) return;
    std::vector<InputEvent> events;
    DecodePendingAsComplete(Decoder, events);
    Decoded(events);
}

int EscapeTimeout()
{
    if (!WaitsForEscapeDelay(Decoder)) return -1;
    uint64_t waited = Now() - PendingSince;
    return waited >= EscapeWaitMs() ? 0 : static_cast<int>(EscapeWaitMs() - waited);
}

void StopAndContinue()
{
    LeaveFullScreen();
    raise(SIGTSTP);
    EnterFullScreen();
    ShowFrame();
}

}  // namespace

// The signal handlers come first: a crash of ncurses while it reads is a failure of ours.
void HostStart()
{
    HoldClosedStandardChannels();
    InstallSignalHandlers();
    Caps = ReadTerminfo();
    Decoder = KeyDecoder{};
    Decoder.Utf8 = Caps.Utf8;
    Decoder.BackspaceIsCtrlH = Caps.BackspaceIsCtrlH;
    Decoder.KeyStrings = Caps.Keys;
    Settings.Colours = ColourModeOf(Caps);
    Settings.Utf8 = Caps.Utf8;
    Settings.BackColourErase = Caps.BackColourErase;
    Settings.Strings = Caps.Strings;
    BuildRestoreBytes();
    MachineSetup setup;
    setup.Display = Adapter::Vga;
    setup.VideoMode = Caps.Colours > 0 ? ColorTextMode : MonoTextMode;
    setup.MouseDriver = Caps.Mouse;
    ResetMachine(setup);
    InitInputQueue();
}

void ServeHostSignals()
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
        WriteOut(SetUpBytes());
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

bool HostScreenShown() { return FullScreen != 0; }

void DrawHostFrame()
{
    EnterFullScreen();
    std::string out;
    if (!MouseReporting && Caps.Mouse && Counters.MouseCalls > 0) {
        out += std::string(MouseClicksOn) + MouseDragOn + MouseSgrOn;
        MouseReporting = true;
    }
    if (TooSmall) {
        if (!NoticeShown) out += NoticeFrame();
        NoticeShown = true;
        Shown.Valid = false;
        Shown.CursorShown = 0;
    } else {
        NoticeShown = false;
        out += RenderFrame(Shown, Settings, ActiveScreenCells().data(), ScreenCursor());
    }
    if (!out.empty()) WriteOut(out);
}

// The rest of a key sequence that has begun cuts the wait short at the Esc wait,
// after which an Esc alone is a key of its own.
void AwaitHostInput(int timeoutMs)
{
    int escape = EscapeTimeout();
    if (timeoutMs == NoTimeout || (escape != NoTimeout && escape < timeoutMs)) timeoutMs = escape;
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    poll(p, 2, timeoutMs);
}

// A resize is seen before the input that comes with it, so that no key acts on a
// screen the size notice already hides.
void TakeHostInput(bool& handedOver)
{
    ServeHostSignals();
    ReadInput();
    EndLoneEscape();
    ServeHostSignals();
    DeliverInput(handedOver);
}

// The terminal takes the frame's bytes as they are written.
void AfterWorkFrame() {}

// The Linux console's tone carries its length (HostTone); other bells have none.
void BeginPause(uint32_t) {}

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
        WriteOut(LinuxTone(hertz, ConsoleToneMs) + Caps.Strings.Bell);
    else if (!ToneSounding)
        WriteOut(Caps.Strings.Bell);
    ToneSounding = true;
}

void HostSilence() { ToneSounding = false; }

void HostConsoleOutput(std::string_view cp437Text)
{
    // With the full screen up, the text is on the emulated screen already.
    if (FullScreen) return;
    if (StandardOutputClosed) FatalError("cannot write the text: standard output is closed");
    std::string text = ConsoleText(cp437Text, Caps.Utf8);
    errno = 0;
    if (!WriteAll(STDOUT_FILENO, text.data(), text.size()))
        FatalError(std::string("cannot write the text: ") +
                   (errno != 0 ? std::strerror(errno) : "standard output took nothing"));
}

// A failure of ours while ncurses reads (memory out in our own code) writes its line
// to the real standard error.
void HostRestore()
{
    GiveBackStandardError();
    LeaveFullScreen();
}

void HostExit(int code)
{
    HostRestore();
    std::fflush(stdout);
    std::exit(code);
}

}  // namespace platform
