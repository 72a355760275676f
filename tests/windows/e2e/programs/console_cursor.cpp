// Tells where the console of a running vrshell.exe has its cursor, and whether it
// shows it: "column,row,visible" (0-based buffer cell, 1 or 0) on standard output.
// Wine's console does not move a terminal's cursor while the console's is hidden, so
// the tests ask the console itself, attached to it as a second program.

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

namespace {

DWORD ShellProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, L"vrshell.exe") == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

}  // namespace

int main()
{
    DWORD shell = ShellProcess();
    if (shell == 0) {
        std::fprintf(stderr, "console_cursor: vrshell.exe is not running\n");
        return 2;
    }
    // Its own output goes out before it leaves its console for the shell's.
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    if (!AttachConsole(shell)) {
        std::fprintf(stderr, "console_cursor: cannot attach to the console of vrshell.exe (%lu)\n", GetLastError());
        return 3;
    }
    // The active screen buffer: the one the shell shows.
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    CONSOLE_CURSOR_INFO cursor{};
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &buffer) ||
        !GetConsoleCursorInfo(screen, &cursor)) {
        std::fprintf(stderr, "console_cursor: cannot read the console's cursor (%lu)\n", GetLastError());
        return 4;
    }
    char line[64];
    int length = std::snprintf(line, sizeof line, "%d,%d,%d\n", buffer.dwCursorPosition.X, buffer.dwCursorPosition.Y,
                               cursor.bVisible ? 1 : 0);
    DWORD written = 0;
    return WriteFile(report, line, static_cast<DWORD>(length), &written, nullptr) ? 0 : 5;
}
