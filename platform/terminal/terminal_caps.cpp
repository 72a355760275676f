#include "platform/terminal/terminal_caps.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Last: it defines macros with short common names.
#include <term.h>

namespace platform::terminal {

namespace {

// tigetstr answers 0 for an absent capability and (char*)-1 for a name that is no
// string capability.
std::string StringCap(const char* name)
{
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

// A string with one numeric parameter, split around the number it expands to. Only
// strings that expand to plain text around one decimal number qualify; one with
// padding or with anything else that depends on the number is left unused, as is one
// that tiparm could not expand (it answers null when its memory runs out).
NumberedString NumberedCap(const char* name)
{
    std::string cap = StringCap(name);
    if (cap.empty() || cap.find("$<") != std::string::npos) return {};
    auto expand = [&](int n) {
        const char* expanded = tiparm(cap.c_str(), n);
        return expanded != nullptr ? std::string(expanded) : std::string();
    };
    constexpr int Probe = 4321, Check = 7;
    std::string probed = expand(Probe);
    for (int offset : {0, 1}) {
        std::string number = std::to_string(Probe + offset);
        size_t at = probed.find(number);
        if (at == std::string::npos || probed.find(number, at + 1) != std::string::npos) continue;
        NumberedString s{true, probed.substr(0, at), probed.substr(at + number.size()), offset};
        if (expand(Check) == s.Before + std::to_string(Check + offset) + s.After) return s;
    }
    return {};
}

// A plain string, unused where it carries padding.
std::string PlainCap(const char* name)
{
    std::string cap = StringCap(name);
    return cap.find("$<") == std::string::npos ? cap : std::string();
}

TerminalStrings ReadStrings()
{
    TerminalStrings t;
    t.CarriageReturn = PlainCap("cr");
    t.LineDown = PlainCap("cud1");
    t.LineUp = PlainCap("cuu1");
    t.CellRight = PlainCap("cuf1");
    t.CellLeft = PlainCap("cub1");
    t.Down = NumberedCap("cud");
    t.Up = NumberedCap("cuu");
    t.Right = NumberedCap("cuf");
    t.Left = NumberedCap("cub");
    t.ToColumn = NumberedCap("hpa");
    t.ToRow = NumberedCap("vpa");
    t.EraseLine = PlainCap("el");
    t.EraseCells = NumberedCap("ech");
    t.ScrollUp = NumberedCap("indn");
    t.ScrollDown = NumberedCap("rin");
    return t;
}

struct NamedKey {
    const char* Name;
    PcKey Key;
    uint8_t Modifiers;
};

constexpr NamedKey NamedKeys[] = {
    {"kcuu1", PcKey::Up, 0},         {"kcud1", PcKey::Down, 0},       {"kcub1", PcKey::Left, 0},
    {"kcuf1", PcKey::Right, 0},      {"khome", PcKey::Home, 0},       {"kend", PcKey::End, 0},
    {"kpp", PcKey::PgUp, 0},         {"knp", PcKey::PgDn, 0},         {"kich1", PcKey::Ins, 0},
    {"kdch1", PcKey::Del, 0},        {"kcbt", PcKey::Tab, ModShift},  {"kent", PcKey::Enter, 0},
    {"kb2", PcKey::KeypadCentre, 0}, {"kf1", PcKey::F1, 0},           {"kf2", PcKey::F2, 0},
    {"kf3", PcKey::F3, 0},           {"kf4", PcKey::F4, 0},           {"kf5", PcKey::F5, 0},
    {"kf6", PcKey::F6, 0},           {"kf7", PcKey::F7, 0},           {"kf8", PcKey::F8, 0},
    {"kf9", PcKey::F9, 0},           {"kf10", PcKey::F10, 0},         {"kf11", PcKey::F11, 0},
    {"kf12", PcKey::F12, 0},         {"kLFT", PcKey::Left, ModShift}, {"kRIT", PcKey::Right, ModShift},
    {"kHOM", PcKey::Home, ModShift}, {"kEND", PcKey::End, ModShift},  {"kPRV", PcKey::PgUp, ModShift},
    {"kNXT", PcKey::PgDn, ModShift}, {"kIC", PcKey::Ins, ModShift},   {"kDC", PcKey::Del, ModShift},
};

bool EnvironmentIs(const char* name, std::string_view value)
{
    const char* v = std::getenv(name);
    return v != nullptr && value == v;
}

bool EnvironmentSet(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// The settings that hold whatever terminfo says.
void ReadEnvironment(TerminalCaps& caps)
{
    const char* term = std::getenv("TERM");
    caps.Term = term != nullptr ? term : "";
    caps.EscapeDelayMs = EscapeDelayOf(std::getenv("ESCDELAY"));
    caps.Utf8 = LocaleIsUtf8();
    caps.LinuxConsole = caps.Term == "linux";
}

}  // namespace

bool LocaleIsUtf8()
{
    // Only to read the character set: the program's own locale stays "C".
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
}

int EscapeDelayOf(const char* value)
{
    if (value == nullptr || *value == '\0') return DefaultEscapeDelayMs;
    long delay = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return DefaultEscapeDelayMs;
        delay = std::min<long>(delay * 10 + (*c - '0'), LongestEscapeDelayMs);
    }
    return static_cast<int>(delay);
}

TerminalCaps ReadTerminalCaps(int fd)
{
    TerminalCaps caps;
    ReadEnvironment(caps);
    bool noColour = EnvironmentSet("NO_COLOR");
    int error = 0;
    if (caps.Term.empty() || setupterm(nullptr, fd, &error) != 0) {
        // setupterm refuses a hardcopy terminal (error 1); others are unknown to it.
        caps.FullScreen = error != 1;
        caps.Colours = noColour ? 0 : 8;
        return caps;
    }
    // A terminal that can only write on, line after line: no screen to draw on.
    caps.FullScreen = !StringCap("cup").empty();
    caps.AltScreen = !StringCap("smcup").empty();
    int colours = tigetnum(const_cast<char*>("colors"));
    caps.Colours = colours >= 8 && !noColour ? colours : 0;
    caps.TrueColour =
        caps.Colours > 0 && (EnvironmentIs("COLORTERM", "truecolor") || EnvironmentIs("COLORTERM", "24bit"));
    // The Linux console's description names a mouse key, but the console reports
    // the mouse only through gpm, if at all. GNU screen (STY set, no tmux inside)
    // holds back a lone Esc for as long as mouse reporting is on, until the next key
    // comes: there Esc must work, so there is no mouse.
    bool insideScreen = std::getenv("STY") != nullptr && std::getenv("TMUX") == nullptr;
    caps.Mouse = !StringCap("kmous").empty() && !caps.LinuxConsole && !insideScreen;
    caps.BackspaceIsCtrlH = StringCap("kbs") == "\b";
    caps.ScrollRegion = !StringCap("csr").empty();
    caps.BackColourErase = tigetflag(const_cast<char*>("bce")) == 1;
    caps.Strings = ReadStrings();
    for (const NamedKey& k : NamedKeys) {
        std::string bytes = StringCap(k.Name);
        if (bytes.size() >= 2 && bytes[0] == '\x1b') caps.Keys.push_back(KeyString{bytes, k.Key, k.Modifiers});
    }
    return caps;
}

ColourMode ColourModeOf(const TerminalCaps& caps)
{
    if (caps.Colours == 0) return ColourMode::Monochrome;
    if (caps.TrueColour) return ColourMode::TrueColour;
    return caps.Colours >= 16 ? ColourMode::Ansi16 : ColourMode::Ansi8;
}

}  // namespace platform::terminal
