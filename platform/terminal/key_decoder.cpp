#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <iterator>

#include "platform/bios.h"
#include "platform/bios_keys.h"
#include "platform/cp437.h"

namespace platform::terminal {

namespace {

constexpr char Esc = '\x1b';

// Sequences longer than this are garbage (a lost byte, a paste of noise); they are
// dropped whole so that nothing waits forever for a final byte.
constexpr size_t LongestSequence = 32;

// The byte that ends a CSI or SS3 sequence.
bool FinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// The scan code of each PcKey, in the order of the enum; the BIOS codes of its forms
// come from the table by scan code.
constexpr uint8_t KeyScans[] = {
    0x01, 0x1C, 0x0F, 0x0E,                                      // Esc, Enter, Tab, Backspace
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,  // F1-F10
    0x57, 0x58,                                                  // F11, F12: the enhanced functions only
    0x48, 0x50, 0x4B, 0x4D, 0x47, 0x4F, 0x49, 0x51, 0x52, 0x53,  // Up ... Del
    0x4C,                                                        // keypad 5 without Num Lock
};
static_assert(std::size(KeyScans) == PcKeyCount, "a scan code for every PcKey");

// The xterm modifier bits as the BIOS tells them apart: Meta counts as Alt.
HeldModifiers Held(uint8_t modifiers)
{
    return {(modifiers & ModShift) != 0, (modifiers & ModCtrl) != 0, (modifiers & (ModAlt | ModMeta)) != 0};
}

// Scan code of each printable ASCII character's key, and whether it is the shifted
// character of that key (US layout).
struct CharKey {
    uint8_t Scan;
    bool Shifted;
};

constexpr CharKey PrintableKeys[95] = {
    {0x39, false}, {0x02, true},  {0x28, true},  {0x04, true},  {0x05, true},  {0x06, true},  {0x08, true},
    {0x28, false}, {0x0A, true},  {0x0B, true},  {0x09, true},  {0x0D, true},  {0x33, false}, {0x0C, false},
    {0x34, false}, {0x35, false}, {0x0B, false}, {0x02, false}, {0x03, false}, {0x04, false}, {0x05, false},
    {0x06, false}, {0x07, false}, {0x08, false}, {0x09, false}, {0x0A, false}, {0x27, true},  {0x27, false},
    {0x33, true},  {0x0D, false}, {0x34, true},  {0x35, true},  {0x03, true},  {0x1E, true},  {0x30, true},
    {0x2E, true},  {0x20, true},  {0x12, true},  {0x21, true},  {0x22, true},  {0x23, true},  {0x17, true},
    {0x24, true},  {0x25, true},  {0x26, true},  {0x32, true},  {0x31, true},  {0x18, true},  {0x19, true},
    {0x10, true},  {0x13, true},  {0x1F, true},  {0x14, true},  {0x16, true},  {0x2F, true},  {0x11, true},
    {0x2D, true},  {0x15, true},  {0x2C, true},  {0x1A, false}, {0x2B, false}, {0x1B, false}, {0x07, true},
    {0x0C, true},  {0x29, false}, {0x1E, false}, {0x30, false}, {0x2E, false}, {0x20, false}, {0x12, false},
    {0x21, false}, {0x22, false}, {0x23, false}, {0x17, false}, {0x24, false}, {0x25, false}, {0x26, false},
    {0x32, false}, {0x31, false}, {0x18, false}, {0x19, false}, {0x10, false}, {0x13, false}, {0x1F, false},
    {0x14, false}, {0x16, false}, {0x2F, false}, {0x11, false}, {0x2D, false}, {0x15, false}, {0x2C, false},
    {0x1A, true},  {0x2B, true},  {0x1B, true},  {0x29, true},
};

void EmitKeyCode(std::vector<InputEvent>& events, uint16_t code, uint8_t modifiers)
{
    if (code == 0) return;
    InputEvent e;
    e.Code = code;
    e.ShiftFlags = ShiftFlagsOf(Held(modifiers));
    events.push_back(e);
}

void EmitKey(std::vector<InputEvent>& events, PcKey key, uint8_t modifiers)
{
    EmitKeyCode(events, BiosCode(key, modifiers), modifiers);
}

// A printable ASCII character typed with the modifiers (Shift comes with the character).
void EmitPrintable(std::vector<InputEvent>& events, char c, uint8_t modifiers)
{
    CharKey key = PrintableKeys[c - ' '];
    if (key.Shifted) modifiers |= ModShift;
    KeyForm form = FormOf(Held(modifiers));
    uint16_t code = form == KeyForm::Alt || form == KeyForm::Ctrl
                        ? BiosKeyCode(key.Scan, form)
                        : static_cast<uint16_t>(key.Scan << 8 | static_cast<uint8_t>(c));
    EmitKeyCode(events, code, modifiers);
}

// A control character byte: the key that sends it, or Ctrl with a letter or sign.
void EmitControl(KeyDecoder& d, std::vector<InputEvent>& events, uint8_t c, uint8_t modifiers)
{
    switch (c) {
    case '\r': EmitKey(events, PcKey::Enter, modifiers); return;
    case '\t': EmitKey(events, PcKey::Tab, modifiers); return;
    case 0x7F: EmitKey(events, PcKey::Backspace, modifiers); return;
    case 0x08:
        if (d.BackspaceIsCtrlH) {
            EmitKey(events, PcKey::Backspace, modifiers);
            return;
        }
        break;
    default: break;
    }
    // The unshifted key of each control character: Ctrl+2 makes 00h, Ctrl+6 1Eh.
    static constexpr char Signs[] = "2abcdefghijklmnopqrstuvwxyz[\\]6-";
    EmitPrintable(events, Signs[c], static_cast<uint8_t>(modifiers | ModCtrl));
}

int Utf8Length(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A character that is no ASCII: its code page 437 byte, or nothing.
size_t DecodeWideChar(KeyDecoder& d, std::string_view s, bool final, uint8_t modifiers, std::vector<InputEvent>& events)
{
    auto lead = static_cast<uint8_t>(s[0]);
    char32_t c = lead;
    size_t length = 1;
    if (d.Utf8) {
        length = static_cast<size_t>(Utf8Length(lead));
        if (length == 0) return 1;
        c = lead & (0x7F >> length);
        for (size_t i = 1; i < length && i < s.size(); ++i) {
            auto b = static_cast<uint8_t>(s[i]);
            if ((b & 0xC0) != 0x80) return i;
            c = c << 6 | (b & 0x3F);
        }
        if (s.size() < length) return final ? s.size() : 0;
    }
    int byte = Cp437FromUnicode(c);
    if (byte >= 0 && (modifiers & (ModAlt | ModMeta | ModCtrl)) == 0)
        EmitKeyCode(events, static_cast<uint16_t>(byte), 0);
    return length;
}

size_t DecodeChar(KeyDecoder& d, std::string_view s, bool final, uint8_t modifiers, std::vector<InputEvent>& events)
{
    auto c = static_cast<uint8_t>(s[0]);
    if (c < 0x20 || c == 0x7F)
        EmitControl(d, events, c, modifiers);
    else if (c < 0x7F)
        EmitPrintable(events, static_cast<char>(c), modifiers);
    else
        return DecodeWideChar(d, s, final, modifiers, events);
    return 1;
}

struct Parameters {
    int Values[4] = {0, 0, 0, 0};
    int Count = 0;
};

int Parameter(const Parameters& p, int index, int otherwise)
{
    return index < p.Count && p.Values[index] > 0 ? p.Values[index] : otherwise;
}

// xterm sends 1 + modifier bits as a parameter.
uint8_t ModifiersOf(int parameter) { return static_cast<uint8_t>(parameter > 1 ? (parameter - 1) & 0x0F : 0); }

Parameters ParseParameters(std::string_view digits)
{
    Parameters p;
    p.Count = digits.empty() ? 0 : 1;
    for (char c : digits) {
        if (c == ';' && p.Count < 4) {
            ++p.Count;
        } else if (c >= '0' && c <= '9' && p.Count <= 4) {
            int& v = p.Values[p.Count - 1];
            v = std::min(v * 10 + (c - '0'), 100000);
        }
    }
    return p;
}

// The number of the "CSI n ~" forms: xterm and the VT220 (1-6, 11-24), rxvt
// (7, 8) and the shifted function keys of rxvt and the Linux console (25-34).
bool TildeKey(int number, PcKey& key, uint8_t& modifiers)
{
    struct Entry {
        int Number;
        PcKey Key;
        uint8_t Modifiers;
    };
    static constexpr Entry Entries[] = {
        {1, PcKey::Home, 0},       {2, PcKey::Ins, 0},        {3, PcKey::Del, 0},        {4, PcKey::End, 0},
        {5, PcKey::PgUp, 0},       {6, PcKey::PgDn, 0},       {7, PcKey::Home, 0},       {8, PcKey::End, 0},
        {11, PcKey::F1, 0},        {12, PcKey::F2, 0},        {13, PcKey::F3, 0},        {14, PcKey::F4, 0},
        {15, PcKey::F5, 0},        {17, PcKey::F6, 0},        {18, PcKey::F7, 0},        {19, PcKey::F8, 0},
        {20, PcKey::F9, 0},        {21, PcKey::F10, 0},       {23, PcKey::F11, 0},       {24, PcKey::F12, 0},
        {25, PcKey::F3, ModShift}, {26, PcKey::F4, ModShift}, {28, PcKey::F5, ModShift}, {29, PcKey::F6, ModShift},
        {31, PcKey::F7, ModShift}, {32, PcKey::F8, ModShift}, {33, PcKey::F9, ModShift}, {34, PcKey::F10, ModShift},
    };
    for (const Entry& e : Entries) {
        if (e.Number == number) {
            key = e.Key;
            modifiers |= e.Modifiers;
            return true;
        }
    }
    return false;
}

// A character reported with its modifiers (xterm's modifyOtherKeys, "CSI u").
void EmitCharacterCode(KeyDecoder& d, std::vector<InputEvent>& events, int code, uint8_t modifiers)
{
    switch (code) {
    case 27: EmitKey(events, PcKey::Esc, modifiers); return;
    case 13: EmitKey(events, PcKey::Enter, modifiers); return;
    case 9: EmitKey(events, PcKey::Tab, modifiers); return;
    case 127:
    case 8: EmitKey(events, PcKey::Backspace, modifiers); return;
    default: break;
    }
    if (code >= 0x20 && code < 0x7F) {
        char c = static_cast<char>(code);
        // The character already carries Shift; a lower-case letter with Shift is upper case.
        if ((modifiers & ModShift) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        EmitPrintable(events, c, static_cast<uint8_t>(modifiers & ~ModShift));
    } else if (code >= 0x80 && (modifiers & ~ModShift) == 0) {
        std::string utf8 = Utf8Encode(static_cast<char32_t>(code));
        DecodeWideChar(d, utf8, true, 0, events);
    }
}

void EmitMouse(KeyDecoder& d, std::vector<InputEvent>& events, int column, int row)
{
    InputEvent e;
    e.Mouse = true;
    e.Buttons = d.Buttons;
    e.Column = column;
    e.Row = row;
    events.push_back(e);
}

// Button numbers of the reports (0 left, 1 middle, 2 right) as driver bits.
uint16_t ButtonBit(int button)
{
    static constexpr uint16_t Bits[] = {1, 4, 2};
    return button < 3 ? Bits[button] : 0;
}

// A step of the wheel (buttons 4 and 5, code 64 and 65) is the arrow key it means:
// the PC mouse has no wheel, and the shell then does what Up or Down does. Sideways
// steps and the extra buttons are dropped.
void WheelReport(std::vector<InputEvent>& events, int code, bool release)
{
    bool step = !release && (code & 32) == 0 && (code & 3) < 2;
    if (step) EmitKey(events, (code & 1) ? PcKey::Down : PcKey::Up, 0);
}

void MouseReport(KeyDecoder& d, std::vector<InputEvent>& events, int code, int column, int row, bool release)
{
    if (code & 128) return;
    if (code & 64) {
        WheelReport(events, code, release);
        return;
    }
    int button = code & 3;
    bool motion = (code & 32) != 0;
    if (release)
        d.Buttons = button == 3 ? 0 : static_cast<uint16_t>(d.Buttons & ~ButtonBit(button));
    else if (button != 3)
        d.Buttons |= ButtonBit(button);
    else if (!motion)
        d.Buttons = 0;
    EmitMouse(d, events, column, row);
}

// What came of a sequence too long to be one is dropped; its rest is skipped as it comes.
size_t DropOverlong(KeyDecoder& d)
{
    d.SkippingOverlong = true;
    return LongestSequence;
}

// "CSI < b ; x ; y M" for a press or motion, "... m" for a release (SGR, 1006).
size_t DecodeSgrMouse(KeyDecoder& d, std::string_view s, std::vector<InputEvent>& events)
{
    size_t i = 3;
    while (i < s.size() && i < LongestSequence && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
    if (i >= LongestSequence) return DropOverlong(d);
    if (i == s.size()) return 0;
    if (s[i] != 'M' && s[i] != 'm') return i;
    Parameters p = ParseParameters(s.substr(3, i - 3));
    if (p.Count == 3) MouseReport(d, events, p.Values[0], p.Values[1], p.Values[2], s[i] == 'm');
    return i + 1;
}

// "CSI M b x y", each value + 32 in one byte (1000 without 1006), so a control
// character cannot be one of them.
size_t DecodeLegacyMouse(KeyDecoder& d, std::string_view s, std::vector<InputEvent>& events)
{
    for (size_t i = 3; i < 6; ++i) {
        if (i == s.size()) return 0;
        if (static_cast<uint8_t>(s[i]) < 0x20) return i;
    }
    int code = static_cast<uint8_t>(s[3]) - 32;
    int column = static_cast<uint8_t>(s[4]) - 32, row = static_cast<uint8_t>(s[5]) - 32;
    if (code >= 0 && column > 0 && row > 0) MouseReport(d, events, code, column, row, (code & 3) == 3 && !(code & 32));
    return 6;
}

void EmitCsiKey(KeyDecoder& d, std::vector<InputEvent>& events, const Parameters& p, char final, uint8_t extra)
{
    uint8_t modifiers = static_cast<uint8_t>(ModifiersOf(Parameter(p, 1, 1)) | extra);
    switch (final) {
    case 'A': EmitKey(events, PcKey::Up, modifiers); return;
    case 'B': EmitKey(events, PcKey::Down, modifiers); return;
    case 'C': EmitKey(events, PcKey::Right, modifiers); return;
    case 'D': EmitKey(events, PcKey::Left, modifiers); return;
    case 'H': EmitKey(events, PcKey::Home, modifiers); return;
    case 'F': EmitKey(events, PcKey::End, modifiers); return;
    case 'E': EmitKey(events, PcKey::KeypadCentre, modifiers); return;
    case 'P': EmitKey(events, PcKey::F1, modifiers); return;
    case 'Q': EmitKey(events, PcKey::F2, modifiers); return;
    case 'R': EmitKey(events, PcKey::F3, modifiers); return;
    case 'S': EmitKey(events, PcKey::F4, modifiers); return;
    case 'Z': EmitKey(events, PcKey::Tab, static_cast<uint8_t>(modifiers | ModShift)); return;
    // rxvt: Shift with the arrows.
    case 'a': EmitKey(events, PcKey::Up, modifiers | ModShift); return;
    case 'b': EmitKey(events, PcKey::Down, modifiers | ModShift); return;
    case 'c': EmitKey(events, PcKey::Right, modifiers | ModShift); return;
    case 'd': EmitKey(events, PcKey::Left, modifiers | ModShift); return;
    case 'u': EmitCharacterCode(d, events, Parameter(p, 0, 0), modifiers); return;
    default: break;
    }
    // "~" with xterm's modifier parameter; rxvt marks Ctrl with "^", Shift with "$",
    // both with "@".
    if (final == '^') modifiers = ModCtrl | extra;
    if (final == '$') modifiers = ModShift | extra;
    if (final == '@') modifiers = ModCtrl | ModShift | extra;
    if (final != '~' && final != '^' && final != '$' && final != '@') return;
    int number = Parameter(p, 0, 0);
    if (number == 27 && final == '~') {
        EmitCharacterCode(d, events, Parameter(p, 2, 0), static_cast<uint8_t>(ModifiersOf(Parameter(p, 1, 1)) | extra));
        return;
    }
    PcKey key;
    if (TildeKey(number, key, modifiers)) EmitKey(events, key, modifiers);
}

// "CSI ? mode ; state $ y": the terminal's answer to a mode query (DECRPM). Its '$'
// is at `dollar`.
size_t DecodeModeReport(std::string_view s, size_t dollar, std::vector<InputEvent>& events)
{
    if (dollar + 1 == s.size()) return 0;
    if (s[dollar + 1] != 'y') return dollar + 1;
    Parameters p = ParseParameters(s.substr(3, dollar - 3));
    if (p.Count == 2 && p.Values[0] > 0) {
        InputEvent e;
        e.Mode = p.Values[0];
        e.ModeState = p.Values[1];
        events.push_back(e);
    }
    return dollar + 2;
}

// "CSI parameters intermediates final". A byte that cannot belong to it ends it
// early; what came so far is dropped and the byte is read again. However long its
// rest takes to come, it is not ended otherwise.
size_t DecodeCsi(KeyDecoder& d, std::string_view s, uint8_t extra, std::vector<InputEvent>& events)
{
    if (s.size() < 3) return 0;
    if (s[2] == '<') return DecodeSgrMouse(d, s, events);
    if (s[2] == 'M') return DecodeLegacyMouse(d, s, events);
    if (s[2] == '[') {  // the Linux console's F1-F5: "CSI [ A" to "CSI [ E"
        if (s.size() < 4) return 0;
        if (!FinalByte(s[3])) return 3;
        if (s[3] >= 'A' && s[3] <= 'E')
            EmitKey(events, static_cast<PcKey>(static_cast<int>(PcKey::F1) + (s[3] - 'A')), extra);
        return 4;
    }
    size_t i = 2;
    while (i < s.size() && i < LongestSequence && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    size_t paramsEnd = i;
    while (i < s.size() && i < LongestSequence && s[i] >= 0x20 && s[i] <= 0x2F && s[i] != '$') ++i;
    if (i >= LongestSequence) return DropOverlong(d);
    if (i == s.size()) return 0;
    char last = s[i];
    if (!FinalByte(last) && last != '$') return i;
    // Private markers ("<=>?") and intermediates mark reports we never asked for.
    bool privateMarker = paramsEnd > 2 && s[2] >= 0x3C;
    if (last == '$' && s[2] == '?') return DecodeModeReport(s, i, events);
    if (paramsEnd == i && !privateMarker)
        EmitCsiKey(d, events, ParseParameters(s.substr(2, paramsEnd - 2)), last, extra);
    return i + 1;
}

// The keypad in application mode and the keys xterm sends as "SS3 x", with an
// optional modifier digit ("SS3 5 P"). As with CSI, a byte that cannot end it drops
// it and is read again.
size_t DecodeSs3(std::string_view s, uint8_t extra, std::vector<InputEvent>& events)
{
    size_t i = 2;
    while (i < s.size() && i < 4 && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == s.size()) return 0;
    char c = s[i];
    if (!FinalByte(c)) return i;
    uint8_t modifiers = extra;
    if (i > 2) modifiers |= ModifiersOf(s[i - 1] - '0');
    static constexpr std::string_view Keys = "ABCDHFEPQRSM";
    static constexpr PcKey KeyOf[] = {PcKey::Up,   PcKey::Down, PcKey::Right,        PcKey::Left,
                                      PcKey::Home, PcKey::End,  PcKey::KeypadCentre, PcKey::F1,
                                      PcKey::F2,   PcKey::F3,   PcKey::F4,           PcKey::Enter};
    // rxvt: Ctrl with the arrows.
    static constexpr std::string_view CtrlArrows = "abcd";
    // The keypad's own codes: * + , - . / 0-9 and =, scan code of the keypad key.
    static constexpr std::string_view KeypadKeys = "jklmnopqrstuvwxyX";
    static constexpr uint16_t KeypadCodes[] = {0x372A, 0x4E2B, 0x332C, 0x4A2D, 0x532E, 0x352F, 0x5230, 0x4F31, 0x5032,
                                               0x5133, 0x4B34, 0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939, 0x0D3D};
    if (size_t k = Keys.find(c); k != std::string_view::npos)
        EmitKey(events, KeyOf[k], modifiers);
    else if (size_t a = CtrlArrows.find(c); a != std::string_view::npos)
        EmitKey(events, KeyOf[a], modifiers | ModCtrl);
    else if (size_t n = KeypadKeys.find(c); n != std::string_view::npos)
        EmitKeyCode(events, KeypadCodes[n], modifiers);
    return i + 1;
}

// The longest key string of the terminal description that the input begins with.
const KeyString* MatchKeyString(const KeyDecoder& d, std::string_view s)
{
    const KeyString* best = nullptr;
    for (const KeyString& k : d.KeyStrings)
        if (s.starts_with(k.Bytes) && (best == nullptr || k.Bytes.size() > best->Bytes.size())) best = &k;
    return best;
}

bool PrefixOfKeyString(const KeyDecoder& d, std::string_view s)
{
    return std::any_of(d.KeyStrings.begin(), d.KeyStrings.end(),
                       [&](const KeyString& k) { return k.Bytes.size() > s.size() && k.Bytes.starts_with(s); });
}

// A sequence that begins with Esc: a key string, CSI or SS3; "extra" is Alt when an
// Esc came before it.
size_t DecodeSequence(KeyDecoder& d, std::string_view s, bool final, uint8_t extra, std::vector<InputEvent>& events)
{
    if (const KeyString* k = MatchKeyString(d, s)) {
        EmitKey(events, k->Key, static_cast<uint8_t>(k->Modifiers | extra));
        return k->Bytes.size();
    }
    if (!final && PrefixOfKeyString(d, s)) return 0;
    return s[1] == '[' ? DecodeCsi(d, s, extra, events) : DecodeSs3(s, extra, events);
}

bool StartsSequence(std::string_view s) { return s.size() >= 2 && s[0] == Esc && (s[1] == '[' || s[1] == 'O'); }

// A person presses Esc, and Alt with a key; a terminal sends sequences, in one write
// that a loaded machine may hand over in pieces as far apart as it likes. So the end
// of the wait decides only an Esc with at most one byte after it, and "ESC [" is no
// such key: the PC has no Alt+[, so it can only be the start of a sequence. Once a
// sequence has begun, it is kept for its rest, however late that comes.
bool SequenceBegun(std::string_view s) { return StartsSequence(s) && (s.size() > 2 || s[1] == '['); }

// An Esc before a sequence is Alt with it.
std::string_view WithoutAltPrefix(std::string_view s)
{
    return s.size() > 2 && s[0] == Esc && s[1] == Esc ? s.substr(1) : s;
}

// The rest of a sequence too long to be one: its parameter and intermediate bytes and
// its final byte, so that none of it is typed. Any other byte ends it and is read.
size_t SkipOverlong(KeyDecoder& d, std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) ++i;
    if (i == s.size()) return i;
    d.SkippingOverlong = false;
    return FinalByte(s[i]) ? i + 1 : i;
}

// One key or report from the start of s: the bytes it took, 0 when s is only the
// start of one and more may come.
size_t DecodeOne(KeyDecoder& d, std::string_view s, bool final, std::vector<InputEvent>& events)
{
    if (s[0] != Esc) return DecodeChar(d, s, final, 0, events);
    if (s.size() == 1) {
        if (!final) return 0;
        EmitKey(events, PcKey::Esc, 0);
        return 1;
    }
    if (StartsSequence(s) && (!final || SequenceBegun(s))) return DecodeSequence(d, s, final, 0, events);
    if (s[1] == Esc) {
        // Esc before a whole sequence is Alt with that key; otherwise each Esc is one key.
        if (s.size() == 2 && !final) return 0;
        if (StartsSequence(s.substr(1)) && (!final || SequenceBegun(s.substr(1)))) {
            size_t n = DecodeSequence(d, s.substr(1), final, ModAlt, events);
            return n == 0 ? 0 : n + 1;
        }
        EmitKey(events, PcKey::Esc, 0);
        return 1;
    }
    size_t n = DecodeChar(d, s.substr(1), final, ModAlt, events);
    return n == 0 ? 0 : n + 1;
}

void Decode(KeyDecoder& d, bool final, std::vector<InputEvent>& events)
{
    size_t at = 0;
    while (at < d.Pending.size()) {
        std::string_view s = std::string_view(d.Pending).substr(at);
        if (d.SkippingOverlong) {
            at += SkipOverlong(d, s);
            continue;
        }
        size_t n = DecodeOne(d, s, final, events);
        if (n == 0) break;
        at += n;
    }
    d.Pending.erase(0, at);
}

}  // namespace

uint16_t BiosCode(PcKey key, uint8_t modifiers)
{
    return BiosKeyCode(KeyScans[static_cast<size_t>(key)], FormOf(Held(modifiers)));
}

void AddKeyString(std::vector<KeyString>& keys, std::string_view bytes, PcKey key, uint8_t modifiers)
{
    if (bytes.size() < 2 || bytes[0] != Esc) return;
    keys.push_back(KeyString{std::string(bytes), key, modifiers});
}

void AddKeyString(KeyDecoder& decoder, std::string_view bytes, PcKey key, uint8_t modifiers)
{
    AddKeyString(decoder.KeyStrings, bytes, key, modifiers);
}

void DecodeBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<InputEvent>& events)
{
    decoder.Pending.append(bytes);
    Decode(decoder, false, events);
}

bool InputPending(const KeyDecoder& decoder) { return !decoder.Pending.empty(); }

bool WaitsForEscapeDelay(const KeyDecoder& decoder)
{
    return InputPending(decoder) && !SequenceBegun(WithoutAltPrefix(decoder.Pending));
}

void DecodePendingAsComplete(KeyDecoder& decoder, std::vector<InputEvent>& events) { Decode(decoder, true, events); }

}  // namespace platform::terminal
