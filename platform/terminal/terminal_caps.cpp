#include "platform/terminal/terminal_caps.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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

// A string as the terminal gets it: without its padding ("$<5>"), the delays that
// real terminals of old needed at low speeds without flow control; the terminals of
// today, and pseudo-terminals, take the bytes as fast as they come.
std::string AsSent(const char* value)
{
    std::string out = value != nullptr ? value : "";
    for (size_t at = out.find("$<"); at != std::string::npos; at = out.find("$<", at)) {
        size_t end = out.find('>', at);
        if (end == std::string::npos) break;
        out.erase(at, end + 1 - at);
    }
    return out;
}

std::string PlainCap(const char* name) { return AsSent(StringCap(name).c_str()); }

// The capability expanded with its parameters (tiparm answers null when its memory
// runs out), as sent.
std::string Expanded(const std::string& cap, int first, int second)
{
    if (cap.empty()) return {};
    return AsSent(tiparm(cap.c_str(), first, second));
}

struct Found {
    size_t At, Length;
    int Param, Offset;
};

// Where the decimal number of value appears once, not inside a longer number.
bool FindNumber(const std::string& text, int value, size_t& at)
{
    std::string number = std::to_string(value);
    auto isDigit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    size_t found = std::string::npos;
    for (size_t i = text.find(number); i != std::string::npos; i = text.find(number, i + 1)) {
        if ((i > 0 && isDigit(i - 1)) || isDigit(i + number.size())) continue;
        if (found != std::string::npos) return false;
        found = i;
    }
    at = found;
    return found != std::string::npos;
}

// A capability with `numbers` numeric parameters, as text around their decimal
// numbers. Only strings that expand to plain text around each number once qualify,
// which the ANSI forms all do; one that depends on the numbers in any other way is
// left unused.
template <typename ExpandFn>
ParamString Probed(int numbers, ExpandFn expand)
{
    constexpr int Probe[2] = {4321, 8765};
    std::string probed = expand(Probe[0], Probe[1]);
    std::vector<Found> found;
    for (int param = 0; param < numbers; ++param) {
        for (int offset : {0, 1, -1}) {
            size_t at = 0;
            if (!FindNumber(probed, Probe[param] + offset, at)) continue;
            found.push_back({at, std::to_string(Probe[param] + offset).size(), param, offset});
            break;
        }
    }
    if (static_cast<int>(found.size()) != numbers) return {};
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.At < b.At; });
    ParamString s;
    s.Present = true;
    s.Numbers = numbers;
    size_t from = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        s.Text[i] = probed.substr(from, found[i].At - from);
        s.Param[i] = found[i].Param;
        s.Offset[i] = found[i].Offset;
        from = found[i].At + found[i].Length;
    }
    s.Text[found.size()] = probed.substr(from);
    constexpr int Checks[][2] = {{7, 93}, {0, 1}, {1, 0}, {24, 79}, {199, 10}};
    for (const auto& check : Checks)
        if (Expand(s, check[0], check[1]) != expand(check[0], check[1])) return {};
    return s;
}

ParamString ParamCap(const char* name, int numbers)
{
    std::string cap = StringCap(name);
    if (cap.empty()) return {};
    return Probed(numbers, [&](int first, int second) { return Expanded(cap, first, second); });
}

// rep takes the character and the count: kept is what follows the character, with
// the number of copies after the first.
ParamString RepeatCap()
{
    std::string cap = StringCap("rep");
    if (cap.empty()) return {};
    return Probed(1, [&](int more, int) {
        std::string s = Expanded(cap, 'x', more + 1);
        return s.starts_with("x") ? s.substr(1) : std::string();
    });
}

// Each PC colour (blue 1, red 4) in the shorter of setaf, which numbers colours as
// ANSI does, and setf, which numbers the first eight as the PC does.
void ReadColours(TerminalStrings& t, int colours)
{
    std::string setaf = StringCap("setaf"), setab = StringCap("setab");
    std::string setf = StringCap("setf"), setb = StringCap("setb");
    t.Colours = std::min(colours, 16);
    auto shorter = [](std::string a, std::string b) {
        return a.empty() || (!b.empty() && b.size() < a.size()) ? b : a;
    };
    for (int pc = 0; pc < t.Colours; ++pc) {
        auto i = static_cast<size_t>(pc);
        t.Foreground[i] = shorter(Expanded(setaf, AnsiColour(pc), 0), pc < 8 ? Expanded(setf, pc, 0) : "");
        t.Background[i] = shorter(Expanded(setab, AnsiColour(pc), 0), pc < 8 ? Expanded(setb, pc, 0) : "");
    }
}

// Exactly the attributes of each combination: from sgr (bold is its 6th parameter,
// underline its 2nd, reverse its 3rd), or sgr0 and each attribute's own string,
// whichever is shorter. An attribute the terminal cannot show is left out.
void ReadAttributes(TerminalStrings& t)
{
    t.AttributesOff = PlainCap("sgr0");
    t.BoldOn = PlainCap("bold");
    t.UnderlineOn = PlainCap("smul");
    t.ReverseOn = PlainCap("rev");
    std::string sgr = StringCap("sgr");
    for (int modes = 0; modes < 8; ++modes) {
        bool bold = modes & AttributeBold, underline = modes & AttributeUnderline, reverse = modes & AttributeReverse;
        std::string own = OwnAttributes(t, modes);
        std::string fromSgr;
        if (!sgr.empty()) fromSgr = AsSent(tiparm(sgr.c_str(), 0, underline, reverse, 0, 0, bold, 0, 0, 0));
        std::string& s = t.Attributes[static_cast<size_t>(modes)];
        s = own.empty() || t.AttributesOff.empty() || (!fromSgr.empty() && fromSgr.size() < own.size()) ? fromSgr : own;
    }
}

TerminalStrings ReadStrings(int colours)
{
    TerminalStrings t;
    t.CarriageReturn = PlainCap("cr");
    t.LineDown = PlainCap("cud1");
    t.LineUp = PlainCap("cuu1");
    t.CellRight = PlainCap("cuf1");
    t.CellLeft = PlainCap("cub1");
    t.Home = PlainCap("home");
    t.Down = ParamCap("cud", 1);
    t.Up = ParamCap("cuu", 1);
    t.Right = ParamCap("cuf", 1);
    t.Left = ParamCap("cub", 1);
    t.ToColumn = ParamCap("hpa", 1);
    t.ToRow = ParamCap("vpa", 1);
    t.Move = ParamCap("cup", 2);
    t.EraseLine = PlainCap("el");
    t.ClearScreen = PlainCap("clear");
    t.EraseBelow = PlainCap("ed");
    t.EraseCells = ParamCap("ech", 1);
    t.RepeatLast = RepeatCap();
    t.ScrollMargins = ParamCap("csr", 2);
    t.ScrollUp = ParamCap("indn", 1);
    t.ScrollDown = ParamCap("rin", 1);
    t.Index = PlainCap("ind");
    t.ReverseIndex = PlainCap("ri");
    t.SideMargins = ParamCap("smglr", 2);
    t.ClearSideMargins = PlainCap("mgc");
    t.AltScreenOn = PlainCap("smcup");
    t.AltScreenOff = PlainCap("rmcup");
    t.CursorHidden = PlainCap("civis");
    t.CursorNormal = PlainCap("cnorm");
    t.KeypadOn = PlainCap("smkx");
    t.KeypadOff = PlainCap("rmkx");
    t.AutoWrapOff = PlainCap("rmam");
    t.AutoWrapOn = PlainCap("smam");
    t.Bell = PlainCap("bel");
    t.LineSetEnable = PlainCap("enacs");
    t.LineSetOn = PlainCap("smacs");
    t.LineSetOff = PlainCap("rmacs");
    t.LineChars = LineCharsOf(StringCap("acsc"));
    ReadAttributes(t);
    ReadColours(t, colours);
    t.AutoMargins = tigetflag(const_cast<char*>("am")) == 1;
    t.NewlineGlitch = tigetflag(const_cast<char*>("xenl")) == 1;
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
        caps.Strings = AnsiTerminalStrings();
        return caps;
    }
    int colours = tigetnum(const_cast<char*>("colors"));
    caps.Colours = colours >= 8 && !noColour ? colours : 0;
    caps.Strings = ReadStrings(caps.Colours);
    // A terminal that can only write on, line after line: no screen to draw on.
    caps.FullScreen = caps.Strings.Move.Present;
    caps.TrueColour =
        caps.Colours > 0 && (EnvironmentIs("COLORTERM", "truecolor") || EnvironmentIs("COLORTERM", "24bit"));
    // The Linux console's description names a mouse key, but the console reports
    // the mouse only through gpm, if at all. GNU screen (STY set, no tmux inside)
    // holds back a lone Esc for as long as mouse reporting is on, until the next key
    // comes: there Esc must work, so there is no mouse.
    bool inTmux = std::getenv("TMUX") != nullptr, inScreen = std::getenv("STY") != nullptr;
    caps.Mouse = !StringCap("kmous").empty() && !caps.LinuxConsole && !(inScreen && !inTmux);
    // GNU screen repeats no character (rep), whatever TERM says.
    if (inScreen && !inTmux) caps.Strings.RepeatLast = {};
    const TerminalStrings& t = caps.Strings;
    caps.SideMarginsToAsk = t.SideMargins.Present && !t.ClearSideMargins.empty() && t.ScrollUp.Present &&
                            t.ScrollDown.Present && !inTmux && !inScreen;
    caps.BackspaceIsCtrlH = StringCap("kbs") == "\b";
    caps.BackColourErase = tigetflag(const_cast<char*>("bce")) == 1;
    for (const NamedKey& k : NamedKeys) AddKeyString(caps.Keys, StringCap(k.Name), k.Key, k.Modifiers);
    return caps;
}

ColourMode ColourModeOf(const TerminalCaps& caps)
{
    if (caps.Colours == 0) return ColourMode::Monochrome;
    if (caps.TrueColour) return ColourMode::TrueColour;
    return caps.Strings.Colours >= 16 ? ColourMode::Ansi16 : ColourMode::Ansi8;
}

}  // namespace platform::terminal
