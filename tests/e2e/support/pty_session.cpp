/*
 * Runs a program in a pseudo-terminal and feeds what it writes to a libvterm emulator, whose
 * screen the queries then read. Output moves only when a wait, or a Send that finds no room, calls
 * Pump: it reads once, hands the bytes to the emulator and tries to reap the child. Meanwhile
 * libvterm's callbacks update State, note watched texts and answer the program through Send.
 * Queries such as CellAt read no new output, so they show the screen as the last Pump left it.
 * StartSession sets up child, descriptor and emulator together, and StopSession releases them.
 */
#include "tests/e2e/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

extern char** environ;

#include "platform/cp437.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The '=' makes the whole name match: "TERM=" drops TERM=xterm but keeps TERMINFO=/x. "LC_" goes
// without it because it stands for a family, LC_ALL and LC_CTYPE alike.
bool RemovedFromChildEnvironment(std::string_view entry)
{
    static constexpr std::string_view Removed[] = {"TERM=", "COLORTERM=", "LANG=", "TMUX=", "STY=", "LC_"};
    return std::any_of(std::begin(Removed), std::end(Removed),
                       [&](std::string_view prefix) { return entry.starts_with(prefix); });
}

// Later entries win: first the inherited ones, then Term and Locale, then the options' own, each
// of which replaces an earlier entry of the same name.
std::vector<std::string> ChildEnvironment(const SessionOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (!RemovedFromChildEnvironment(*e)) env.emplace_back(*e);
    env.push_back("TERM=" + options.Term);
    env.push_back("LC_ALL=" + options.Locale);
    for (const std::string& entry : options.Environment) {
        // The name keeps its '=' so that only this variable is erased: FOO=1 gives the prefix
        // "FOO=", which leaves FOOBAR=2 alone. Entries must have the NAME=value form, as an empty
        // name would be a prefix of them all.
        std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
        env.push_back(entry);
    }
    return env;
}

// The user pointer is the session that StartSession registered with the callbacks.
int SetTermProp(VTermProp prop, VTermValue* value, void* user)
{
    TerminalState& state = static_cast<PtySession*>(user)->State;
    switch (prop) {
    case VTERM_PROP_ALTSCREEN: state.AltScreen = value->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: state.CursorVisible = value->boolean != 0; break;
    case VTERM_PROP_MOUSE: state.MouseMode = value->number; break;
    case VTERM_PROP_TITLE:
    case VTERM_PROP_ICONNAME:
        // Window title and icon name share one counter and one string, so Title holds whichever
        // was reported last.
        ++state.TitleChanges;
        state.Title = value->string != nullptr ? value->string : "";
        break;
    default: break;
    }
    return 1;
}

int Bell(void* user)
{
    ++static_cast<PtySession*>(user)->State.Bells;
    return 1;
}

// The emulator reports each change as it makes it, so a text is noticed even when the
// same read of output draws it and takes it away again.
void NoteWatchedTexts(PtySession& session, int firstRow, int endRow)
{
    // This runs for each damage report, so with nothing watched the rows are not read at all.
    if (session.Watched.empty()) return;
    VTermScreen* screen = vterm_obtain_screen(session.Emulator);
    int rows = 0, columns = 0;
    vterm_get_size(session.Emulator, &rows, &columns);
    char text[1024];
    // Rows are 0-based and endRow is exclusive, so 3 and 4 look at row 3 alone. The whole row is
    // read, not just the damaged columns, because one changed cell can complete a text whose other
    // cells were there before.
    for (int row = std::max(firstRow, 0); row < std::min(endRow, rows); ++row) {
        size_t length = vterm_screen_get_text(screen, text, sizeof text, VTermRect{row, row + 1, 0, columns});
        // The clamp keeps the view inside the buffer, whatever length is reported.
        std::string_view shown(text, std::min(length, sizeof text));
        for (const std::string& watched : session.Watched)
            if (shown.find(watched) != std::string_view::npos && !WasShown(session, watched))
                session.Seen.push_back(watched);
    }
}

int Damage(VTermRect rect, void* user)
{
    NoteWatchedTexts(*static_cast<PtySession*>(user), rect.start_row, rect.end_row);
    return 1;
}

// With no moverect callback libvterm reports a scrolled area as damage, so watched texts are
// looked for there too. The emulator keeps a pointer to this table, which therefore has to outlive
// it.
const VTermScreenCallbacks ScreenCallbacks = {
    .damage = Damage,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = SetTermProp,
    .bell = Bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// The emulator's answers to the program's queries (device attributes, cursor
// position) go back to the program as a terminal's would.
void EmulatorOutput(const char* bytes, size_t length, void* user)
{
    // This runs inside the vterm_input_write of Pump, so Send is nested in Pump here.
    Send(*static_cast<PtySession*>(user), std::string_view(bytes, length));
}

// Collects the exit status once. After that the system may give the pid to another process, which
// is why Exited guards this call and every kill. Without wait, a child still running leaves the
// session unchanged.
void Reap(PtySession& session, bool wait)
{
    if (session.Child < 0 || session.Exited) return;
    int status = 0;
    pid_t got = waitpid(session.Child, &status, wait ? 0 : WNOHANG);
    if (got == session.Child) {
        session.Exited = true;
        session.Status = status;
    }
}

// Reads what the program wrote within the timeout into the emulator.
void Pump(PtySession& session, std::chrono::milliseconds timeout)
{
    // A closed master would make poll return at once and the caller's loop spin. Polling no
    // descriptors is a plain sleep, kept to 10 ms so that the child's end is noticed soon.
    if (session.MasterClosed) {
        Reap(session, false);
        if (!session.Exited) {
            pollfd none{-1, 0, 0};
            poll(&none, 0, static_cast<int>(std::min<int64_t>(timeout.count(), 10)));
        }
        return;
    }
    pollfd p{session.Master, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready > 0) {
        char buffer[4096];
        // One read of at most 4096 bytes for each call lets WaitUntil test its condition between
        // reads. On Linux, read fails with EIO once the other side is closed everywhere, and that
        // sets MasterClosed below just as an end of file does.
        ssize_t n = read(session.Master, buffer, sizeof buffer);
        if (n > 0) {
            session.Output.append(buffer, static_cast<size_t>(n));
            vterm_input_write(session.Emulator, buffer, static_cast<size_t>(n));
            // Hands out damage libvterm may still hold back, so that Damage has seen this read
            // before a condition is tested.
            vterm_screen_flush_damage(vterm_obtain_screen(session.Emulator));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            session.MasterClosed = true;
        }
    }
    // Tried after a quiet poll as well, since the program can end while another process keeps the
    // terminal open and no hang-up comes.
    Reap(session, false);
}

// Once the program has been reaped and nothing more is waiting, the screen is final.
bool Finished(PtySession& session)
{
    // The exit alone is not enough, because the last output may still wait in the kernel. A
    // hang-up without POLLIN means that nothing is left to read.
    if (!session.Exited) return false;
    if (session.MasterClosed) return true;
    pollfd p{session.Master, POLLIN, 0};
    return poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0;
}

// The report puts the column before the row, unlike the row-first functions here: code 0, column
// 5, row 3 and 'M' give "0;5;3M" after the "\x1b[<" prefix.
std::string SgrMouse(int code, int column, int row, char final)
{
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) + final;
}

// Asks the emulator and not the options, so the answer follows Resize.
int Rows(PtySession& session)
{
    int rows = 0, cols = 0;
    vterm_get_size(session.Emulator, &rows, &cols);
    return rows;
}

int Columns(PtySession& session)
{
    int rows = 0, cols = 0;
    vterm_get_size(session.Emulator, &rows, &cols);
    return cols;
}

}  // namespace

PtySession::~PtySession() { StopSession(*this); }

bool StartSession(PtySession& session, const SessionOptions& options)
{
    // Lets a session be used again: the old child, descriptor and emulator go before the fields
    // are reset.
    StopSession(session);
    session.State = {};
    session.Output.clear();
    session.Watched.clear();
    session.Seen.clear();
    session.MasterClosed = false;
    session.Exited = false;
    session.Status = 0;
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<std::string> argv{options.Program};
    argv.insert(argv.end(), options.Args.begin(), options.Args.end());
    // The pointers lead into env and argv, which must not change from here to execve. Building
    // them before the fork leaves the child little to do but change directory and exec.
    std::vector<char*> envPointers = PointersTo(env), argvPointers = PointersTo(argv);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.Rows);
    size.ws_col = static_cast<unsigned short>(options.Columns);
    int master = -1;
    // The size is set from the start, so the program's first query already finds the right one.
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::fprintf(stderr, "forkpty failed: %s\n", std::strerror(errno));
        return false;
    }
    if (child == 0) {
        // The parent returns true regardless, so a failed chdir or exec shows only later, as exit
        // code 126 or 127. _exit keeps the child from flushing stdio buffers or running exit
        // handlers copied from the test.
        if (!options.WorkingDirectory.empty() && chdir(options.WorkingDirectory.c_str()) != 0) _exit(126);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    session.Child = child;
    session.Master = master;
    session.Emulator = vterm_new(options.Rows, options.Columns);
    vterm_set_utf8(session.Emulator, 1);
    // The callbacks keep the session's address, so it has to stay in place while the emulator
    // lives; the deleted copy operations help to ensure that.
    vterm_output_set_callback(session.Emulator, EmulatorOutput, &session);
    VTermScreen* screen = vterm_obtain_screen(session.Emulator);
    vterm_screen_set_callbacks(screen, &ScreenCallbacks, &session);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    return true;
}

bool StartSession(PtySession& session, const std::string& program, const std::vector<std::string>& args)
{
    SessionOptions options;
    options.Program = program;
    options.Args = args;
    return StartSession(session, options);
}

void Send(PtySession& session, std::string_view bytes)
{
    // The program's output is read meanwhile: a program that has to wait until its
    // screen is taken stops reading what we send, and a long send would never end.
    if (session.Master < 0) return;
    // Non-blocking for the length of this call, so that a full terminal gives EAGAIN instead of a
    // hang. A Send nested through EmulatorOutput finds the flag already set and puts it back the
    // same way, which leaves the outer call non-blocking.
    int flags = fcntl(session.Master, F_GETFL);
    fcntl(session.Master, F_SETFL, flags | O_NONBLOCK);
    auto deadline = std::chrono::steady_clock::now() + DefaultDeadline;
    while (!bytes.empty() && !session.MasterClosed && std::chrono::steady_clock::now() < deadline) {
        ssize_t n = write(session.Master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            break;
        } else if (n < 0 && errno == EAGAIN) {
            // Waits for room to write or for output to take. The 100 ms limit brings the loop back
            // to its deadline when neither comes.
            pollfd p{session.Master, POLLIN | POLLOUT, 0};
            if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) Pump(session, std::chrono::milliseconds(0));
        }
    }
    if (session.Master >= 0) fcntl(session.Master, F_SETFL, flags);
}

std::string SgrMousePress(int button, int column, int row) { return SgrMouse(button, column, row, 'M'); }
std::string SgrMouseRelease(int button, int column, int row) { return SgrMouse(button, column, row, 'm'); }
// In SGR reports 32 is added for motion: a drag with the left button (0) sends 32, with the right
// (2) 34. The final stays 'M' because the button is still down.
std::string SgrMouseDrag(int button, int column, int row) { return SgrMouse(button + 32, column, row, 'M'); }

std::string SgrClicks(int button, int column, int row, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += SgrMousePress(button, column, row) + SgrMouseRelease(button, column, row);
    return bytes;
}

// The condition is tested first, so it is looked at once even with a zero deadline, and again on
// the final screen before Finished ends the wait. With 250 ms left and a silent program, the pumps
// last about 100, 100 and 50 ms.
bool WaitUntil(PtySession& session, const std::function<bool(PtySession&)>& condition,
               std::chrono::milliseconds deadline)
{
    if (session.Emulator == nullptr) return false;
    Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        if (condition(session)) return true;
        if (Finished(session)) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return false;
        Pump(session, std::min(left, std::chrono::milliseconds(100)));
    }
}

bool WaitForText(PtySession& session, std::string_view text, std::chrono::milliseconds deadline)
{
    return WaitUntil(
        session, [&](PtySession& s) { return ScreenContains(s, text); }, deadline);
}

bool WaitForExit(PtySession& session, std::chrono::milliseconds deadline)
{
    // The second look catches an end just after the last test. It also answers for a session
    // already stopped, where WaitUntil returns false for want of an emulator.
    return WaitUntil(session, Finished, deadline) || Finished(session);
}

int ExitCode(const PtySession& session)
{
    return session.Exited && WIFEXITED(session.Status) ? WEXITSTATUS(session.Status) : -1;
}

// Gives SIGKILL when StopSession had to end the program.
int TermSignal(const PtySession& session)
{
    return session.Exited && WIFSIGNALED(session.Status) ? WTERMSIG(session.Status) : 0;
}

void SendSignal(PtySession& session, int signal)
{
    if (session.Child > 0 && !session.Exited) kill(session.Child, signal);
}

void Resize(PtySession& session, int rows, int columns)
{
    if (session.Emulator == nullptr) return;
    // The emulator changes first, so what the program draws in answer to SIGWINCH is laid out at
    // the new size.
    vterm_set_size(session.Emulator, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(session.Master, TIOCSWINSZ, &size);
}

// Glyphs differ in byte length, so an offset in the result is not a column: a box-drawing
// character takes three bytes.
std::string RowText(PtySession& session, int row)
{
    std::string text;
    for (int column = 1; column <= Columns(session); ++column) text += CellAt(session, row, column).Glyph;
    return text;
}

std::string ScreenText(PtySession& session)
{
    std::string text;
    for (int row = 1; row <= Rows(session); ++row) text += RowText(session, row) + "\n";
    return text;
}

// Rows are joined by newlines, so a text that wraps onto the next row is not found.
bool ScreenContains(PtySession& session, std::string_view text)
{
    return ScreenText(session).find(text) != std::string::npos;
}

bool Restored(PtySession& session)
{
    const TerminalState& t = Terminal(session);
    return !t.AltScreen && t.CursorVisible && t.MouseMode == 0;
}

std::string Describe(PtySession& session)
{
    const TerminalState& t = Terminal(session);
    return "alternate screen " + std::to_string(t.AltScreen) + ", cursor visible " + std::to_string(t.CursorVisible) +
           ", mouse mode " + std::to_string(t.MouseMode) + "\n" + ScreenText(session);
}

// Always 2000 cells, with row r and column c at (r - 1) * 80 + c - 1, so row 2, column 1 is at 80.
// Cells outside a smaller screen get an empty glyph and indexes of -1.
std::vector<CellLook> Snapshot(PtySession& session)
{
    std::vector<CellLook> cells;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            CellInfo cell = CellAt(session, row, column);
            cells.push_back({cell.Glyph, cell.ForegroundIndex, cell.BackgroundIndex});
        }
    return cells;
}

CellInfo CellAt(PtySession& session, int row, int column)
{
    CellInfo info;
    if (session.Emulator == nullptr) return info;
    VTermScreen* screen = vterm_obtain_screen(session.Emulator);
    VTermScreenCell cell{};
    // A position off the screen returns the defaults, whose empty Glyph differs from the blank of
    // an unwritten cell.
    if (!vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell)) return info;
    info.CodePoint = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    info.Glyph = platform::Utf8Encode(info.CodePoint);
    // Default flags and palette indexes must be read before the conversion below, which overwrites
    // both colours with their RGB form. Reverse is only recorded; the two colours are not swapped
    // for it.
    info.DefaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
    info.DefaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    info.ForegroundIndex = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1;
    info.BackgroundIndex = VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -1;
    vterm_screen_convert_color_to_rgb(screen, &cell.fg);
    vterm_screen_convert_color_to_rgb(screen, &cell.bg);
    info.Foreground = Rgb{cell.fg.rgb.red, cell.fg.rgb.green, cell.fg.rgb.blue};
    info.Background = Rgb{cell.bg.rgb.red, cell.bg.rgb.green, cell.bg.rgb.blue};
    info.Bold = cell.attrs.bold;
    info.Underline = cell.attrs.underline != 0;
    info.Blink = cell.attrs.blink;
    info.Reverse = cell.attrs.reverse;
    return info;
}

void WatchFor(PtySession& session, std::string text)
{
    session.Watched.push_back(std::move(text));
    // A text already on the screen counts as seen, since Damage would not report it until its row
    // changed.
    if (session.Emulator != nullptr) NoteWatchedTexts(session, 0, Rows(session));
}

// Compares whole strings: after WatchFor of "Run", asking for "Ru" gives false.
bool WasShown(const PtySession& session, std::string_view text)
{
    return std::find(session.Seen.begin(), session.Seen.end(), text) != session.Seen.end();
}

// No callback follows the cursor, so its position is fetched here and made 1-based. The reference
// is to the session's own State, which later output changes.
const TerminalState& Terminal(PtySession& session)
{
    if (session.Emulator != nullptr) {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(session.Emulator), &pos);
        session.State.CursorRow = pos.row + 1;
        session.State.CursorColumn = pos.col + 1;
    }
    return session.State;
}

// SIGKILL cannot be caught, so the blocking Reap comes to an end. State, Output, Seen and Status
// remain for checks afterwards, and the reset Master and Emulator make a second call harmless.
void StopSession(PtySession& session)
{
    if (session.Child > 0 && !session.Exited) {
        kill(session.Child, SIGKILL);
        Reap(session, true);
    }
    if (session.Master >= 0) close(session.Master);
    session.Master = -1;
    if (session.Emulator != nullptr) vterm_free(session.Emulator);
    session.Emulator = nullptr;
}

// The pointers hold only while the vector and its strings are neither changed nor destroyed.
std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace e2e
