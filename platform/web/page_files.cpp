// The disk's files in a page: a text is fetched from beside the program when the
// shell opens it, and read from the page's copy. Each open fetches the file anew,
// so a text replaced on the server is the one shown and printed.

#include <map>
#include <string>

#include "platform/dos.h"
#include "platform/os_files.h"
#include "platform/printer_wait.h"
#include "platform/web/page.h"

namespace platform {

namespace {

using namespace web;

std::map<OsFile, int64_t> Positions;

// The fetch goes on while the shell waits, the screen and the keyboard served; it
// counts as failed once it has received nothing for the stall limit, or when the
// user presses Esc (the key stays for the screen that reads keys next).
int AwaitFetch(int file)
{
    int64_t since = PrinterClockMs();
    double received = 0;
    for (;;) {
        int state = vrshell_page_fetch_state(file);
        if (state != FetchPending) return state;
        if (double now = vrshell_page_fetch_received(file); now > received) {
            received = now;
            since = PrinterClockMs();
        }
        if (CheckWait(since) != WaitState::Waiting) return FetchFailed;
        vrshell_page_wait(WaitSliceMs);
    }
}

}  // namespace

uint16_t OsOpenForReading(std::string_view dosName, OsFile& file)
{
    std::string name(dosName);
    int fetched = vrshell_page_fetch(name.c_str());
    int state = AwaitFetch(fetched);
    if (state != FetchDone) {
        vrshell_page_close(fetched);
        return state == FetchMissing ? ErrorFileNotFound : ErrorReadFault;
    }
    file = fetched;
    Positions[file] = 0;
    return 0;
}

uint16_t OsFileSize(OsFile file, int64_t& size)
{
    size = static_cast<int64_t>(vrshell_page_file_size(static_cast<int>(file)));
    return 0;
}

uint16_t OsFilePosition(OsFile file, int64_t& position)
{
    position = Positions[file];
    return 0;
}

uint16_t OsSeek(OsFile file, int64_t position)
{
    if (position < 0) return ErrorReadFault;
    Positions[file] = position;
    return 0;
}

uint16_t OsRead(OsFile file, void* buffer, uint16_t count, uint16_t& got)
{
    int64_t& position = Positions[file];
    got =
        static_cast<uint16_t>(vrshell_page_read(static_cast<int>(file), static_cast<double>(position), buffer, count));
    position += got;
    return 0;
}

void OsClose(OsFile file)
{
    vrshell_page_close(static_cast<int>(file));
    Positions.erase(file);
}

}  // namespace platform
