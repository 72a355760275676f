/*
 * Feeds byte strings, as terminals send them, to a KeyDecoder and compares the events that come
 * out with BIOS key codes, mouse button states and mode reports. DecodeBytes appends what it can
 * decide to a vector of events and leaves an unfinished rest in the decoder;
 * DecodePendingAsComplete then plays the part of the escape delay running out. Because the decoder
 * carries its state from call to call, tests that split input keep one decoder and one vector
 * through all the pieces, while each table case starts with a fresh decoder. KeysOf, MouseOf and
 * ReportsOf each pick one kind of event out of the mixed list, and Described turns the whole list
 * into text where the order across kinds matters.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/terminal/key_decoder.h"
#include "tests/support/named_case.h"

namespace {

using namespace platform::terminal;
using testing_support::PrintTo;

// A key as the PC BIOS reports it: scan code in the high byte of Code, character in the low byte.
// 0x1E61 is scan code 1E with 'a' (61h); a low byte of zero, as in 0x4800 for Up, means the key
// has no character.
struct Key {
    uint16_t Code;
    uint8_t Flags;
    // Lets whole vectors of keys be compared with EXPECT_EQ; code and flags must both match.
    bool operator==(const Key&) const = default;
};

// Googletest finds this overload by argument-dependent lookup, so a failed comparison shows 4800/0
// instead of raw bytes. The int cast is needed because a uint8_t would be written as a character.
void PrintTo(const Key& k, std::ostream* os) { *os << std::hex << k.Code << "/" << int(k.Flags); }

// Mouse events and mode reports are skipped without failing, so a test that must rule them out has
// to check them separately.
std::vector<Key> KeysOf(const std::vector<InputEvent>& events)
{
    std::vector<Key> keys;
    for (const InputEvent& e : events)
        if (!e.Mouse && e.Mode == 0) keys.push_back({e.Code, e.ShiftFlags});
    return keys;
}

// Decodes the bytes, then lets the lone Esc wait run out.
std::vector<InputEvent> Decode(KeyDecoder& d, const std::string& bytes)
{
    std::vector<InputEvent> events;
    DecodeBytes(d, bytes, events);
    // Without this call an Esc at the end of the input would stay pending and never become a key;
    // with it the LoneEsc case gets its 0x011B.
    DecodePendingAsComplete(d, events);
    return events;
}

// One row of a key table: Name labels the test, Bytes is the input, and Keys lists what must come
// out, in order. An empty Keys means that the input must produce no key at all.
struct KeyCase {
    const char* Name;
    std::string Bytes;
    std::vector<Key> Keys;
};

class DecodesKeys : public ::testing::TestWithParam<KeyCase> {};

// Checks that nothing stays pending as well as the keys, since a sequence that is dropped must
// also be used up and not left to swallow the next key.
TEST_P(DecodesKeys, ToBiosCodesAndShiftFlags)
{
    KeyDecoder d;
    EXPECT_EQ(KeysOf(Decode(d, GetParam().Bytes)), GetParam().Keys);
    EXPECT_FALSE(InputPending(d));
}

// Short names to keep the tables readable. They combine with |, as in S | A. Described prints the
// same flags as numbers: Ctrl+Left is {0x7300, C} here and "key 7300/4" in the split cases.
constexpr uint8_t S = platform::ShiftFlag, C = platform::CtrlFlag, A = platform::AltFlag;

// A modifier parameter is one more than the sum of Shift 1, Alt 2 and Ctrl 4: in "ESC [1;7P" 7 - 1
// = 6 is Alt and Ctrl, so F1 becomes 0x6800 with C | A. Combinations without a PC code, such as
// Ctrl+Up, are dropped. Controls passes its length of 8 because the bytes contain a NUL, which
// would otherwise end the string. Literals are broken after "\x1b" or "\xc3" where a hex digit
// follows, or the compiler would read it as part of the escape. Dropped input is often followed by
// a plain letter to show that decoding goes on.
INSTANTIATE_TEST_SUITE_P(
    Terminals, DecodesKeys,
    ::testing::Values(
        KeyCase{"Letters", "aZ5", {{0x1E61, 0}, {0x2C5A, S}, {0x0635, 0}}},
        KeyCase{"Punctuation",
                "!-=[;'`\\,./~",
                {{0x0221, S},
                 {0x0C2D, 0},
                 {0x0D3D, 0},
                 {0x1A5B, 0},
                 {0x273B, 0},
                 {0x2827, 0},
                 {0x2960, 0},
                 {0x2B5C, 0},
                 {0x332C, 0},
                 {0x342E, 0},
                 {0x352F, 0},
                 {0x297E, S}}},
        KeyCase{
            "Controls",
            std::string("\r\t\x7f\x01\x1a\x03\x00\x1d", 8),
            {{0x1C0D, 0}, {0x0F09, 0}, {0x0E08, 0}, {0x1E01, C}, {0x2C1A, C}, {0x2E03, C}, {0x0300, C}, {0x1B1D, C}}},
        KeyCase{"Space", " ", {{0x3920, 0}}}, KeyCase{"LoneEsc", "\x1b", {{0x011B, 0}}},
        KeyCase{"TwoEscapes", "\x1b\x1b", {{0x011B, 0}, {0x011B, 0}}},
        KeyCase{"AltLetters",
                "\x1bx\x1bX\x1b"
                "1\x1b=",
                {{0x2D00, A}, {0x2D00, S | A}, {0x7800, A}, {0x8300, A}}},
        KeyCase{"CtrlAlt", "\x1b\x18", {{0x2D00, C | A}}}, KeyCase{"AltWithoutCode", "\x1b;\x1b\r", {}},
        KeyCase{"XtermArrows",
                "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
                {{0x4800, 0}, {0x5000, 0}, {0x4D00, 0}, {0x4B00, 0}, {0x4700, 0}, {0x4F00, 0}}},
        KeyCase{"Ss3Arrows", "\x1bOA\x1bOD\x1bOH\x1bOF", {{0x4800, 0}, {0x4B00, 0}, {0x4700, 0}, {0x4F00, 0}}},
        KeyCase{"CtrlCursorKeys",
                "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
                {{0x7300, C}, {0x7400, C}, {0x7700, C}, {0x7500, C}, {0x8400, C}, {0x7600, C}}},
        KeyCase{"ShiftArrows", "\x1b[1;2A", {{0x4800, S}}},
        KeyCase{"NoPcCode", "\x1b[1;5A\x1b[1;3B\x1b[1;2P\x1b[2;5~", {{0x5400, S}}},
        KeyCase{"EditKeys",
                "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~",
                {{0x5200, 0}, {0x5300, 0}, {0x4900, 0}, {0x5100, 0}, {0x4700, 0}, {0x4F00, 0}}},
        KeyCase{"FunctionKeysSs3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0x3B00, 0}, {0x3C00, 0}, {0x3D00, 0}, {0x3E00, 0}}},
        KeyCase{"FunctionKeysTilde",
                "\x1b[15~\x1b[17~\x1b[21~\x1b[11~",
                {{0x3F00, 0}, {0x4000, 0}, {0x4400, 0}, {0x3B00, 0}}},
        KeyCase{"FunctionModifiers",
                "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[21;2~\x1b[21;5~\x1b[21;3~",
                {{0x5400, S}, {0x5F00, C}, {0x6A00, A}, {0x5D00, S}, {0x6700, C}, {0x7100, A}}},
        KeyCase{"CtrlAltFunction", "\x1b[1;7P", {{0x6800, C | A}}},
        KeyCase{"F11F12Dropped", "\x1b[23~\x1b[24~\x1b[24;2~z", {{0x2C7A, 0}}},
        KeyCase{"LinuxConsole", "\x1b[[A\x1b[[E\x1b[25~\x1b[34~", {{0x3B00, 0}, {0x3F00, 0}, {0x5600, S}, {0x5D00, S}}},
        KeyCase{"Rxvt",
                "\x1b[7~\x1b[8~\x1b[a\x1bOd\x1b[7^\x1b[2$\x1b[11^",
                {{0x4700, 0}, {0x4F00, 0}, {0x4800, S}, {0x7300, C}, {0x7700, C}, {0x5200, S}, {0x5E00, C}}},
        KeyCase{"ShiftTab", "\x1b[Z", {{0x0F00, S}}},
        KeyCase{
            "Keypad",
            "\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo\x1bOp\x1bOy\x1bOn",
            {{0x1C0D, 0}, {0x4E2B, 0}, {0x4A2D, 0}, {0x372A, 0}, {0x352F, 0}, {0x5230, 0}, {0x4939, 0}, {0x532E, 0}}},
        KeyCase{"KeypadCentreDropped", "\x1b[E\x1bOE", {}},
        KeyCase{"AltPrefixOnSequence", "\x1b\x1b[A\x1b\x1bOP", {{0x6800, A}}},
        KeyCase{"ModifyOtherKeys", "\x1b[27;5;105~\x1b[27;3;120~", {{0x1709, C}, {0x2D00, A}}},
        KeyCase{"CsiU", "\x1b[97;5u\x1b[13;5u", {{0x1E01, C}, {0x1C0A, C}}},
        KeyCase{"Cp437Characters", "é£ü", {{0x0082, 0}, {0x009C, 0}, {0x0081, 0}}},
        KeyCase{"NoCp437Character", "€✓a", {{0x1E61, 0}}},
        KeyCase{"BrokenUtf8",
                "\xc3"
                "a\xe9",
                {{0x1E61, 0}}},
        KeyCase{"FocusAndPasteIgnored", "\x1b[I\x1b[O\x1b[200~x\x1b[201~", {{0x2D78, 0}}},
        KeyCase{"UnknownSequences", "\x1b[?1;2c\x1b[99~\x1b[1;5Yq", {{0x1071, 0}}}),
    testing_support::CaseName());

// One decoder goes through three stages: a sequence delivered byte by byte, a lone Esc that must
// wait, and an introducer that outlives the delay.
TEST(KeyDecoder, SequenceSplitAcrossReadsStaysPendingUntilComplete)
{
    KeyDecoder d;
    std::vector<InputEvent> events;
    // The delay never runs out in this loop, so the six bytes must yield one Ctrl+Left and no keys
    // for the pieces.
    for (char c : std::string("\x1b[1;5D")) DecodeBytes(d, std::string(1, c), events);
    EXPECT_EQ(KeysOf(events), (std::vector<Key>{{0x7300, C}}));
    DecodeBytes(d, "\x1b", events);
    // An Esc may be a key or the start of a sequence, so it is held back and the event count stays
    // at one.
    EXPECT_TRUE(InputPending(d));
    EXPECT_EQ(events.size(), 1u);
    DecodeBytes(d, "[", events);
    DecodePendingAsComplete(d, events);
    EXPECT_EQ(events.size(), 1u);  // Alt+[ has no code: "ESC [" is kept as a sequence's start
    // The introducer is still pending, but time can no longer change its meaning, so the host is
    // not asked to wait for it.
    EXPECT_FALSE(WaitsForEscapeDelay(d));
    // Completes the "ESC [" kept from before; had the delay thrown it away, this would come out as
    // the letter A.
    DecodeBytes(d, "A", events);
    EXPECT_EQ(KeysOf(events), (std::vector<Key>{{0x7300, C}, {0x4800, 0}}));
    EXPECT_FALSE(InputPending(d));
}

// Every event as the host would act on it, keys, mouse states and mode reports alike.
std::vector<std::string> Described(const std::vector<InputEvent>& events)
{
    std::vector<std::string> described;
    for (const InputEvent& e : events) {
        // A new stream for each event keeps the hex and uppercase settings of one key from
        // reaching the decimal numbers of the next event.
        std::ostringstream text;
        // The kinds are told apart in the order that KeysOf implies: a nonzero Mode is a report,
        // then Mouse decides, and what is left is a key. Code 0x011B without flags becomes "key
        // 011B/0", the zero fill keeping four digits.
        if (e.Mode != 0)
            text << "mode " << e.Mode << ";" << e.ModeState;
        else if (e.Mouse)
            text << "mouse " << e.Buttons << " at " << e.Column << "," << e.Row;
        else
            text << "key " << std::hex << std::uppercase << std::setfill('0') << std::setw(4) << e.Code << "/"
                 << int(e.ShiftFlags);
        described.push_back(text.str());
    }
    return described;
}

// A sequence to be cut at each place from FirstSplit on. Events holds the text Described must give
// for the sequence alone, without the letter that the test adds.
struct SplitCase {
    const char* Name;
    std::string Bytes;
    // It is 2 for "ESC [" and 3 for "ESC O5" or "ESC ESC [". A smaller value would let the delay
    // turn the first piece into a key, and the check for no events would fail.
    size_t FirstSplit;  // where the Esc has company enough not to be a key of its own
    std::vector<std::string> Events;
};

class SplitSequences : public ::testing::TestWithParam<SplitCase> {};

// A loaded machine hands a terminal's write over in pieces as far apart as it likes:
// the wait running out between them must neither end the sequence nor type its rest.
TEST_P(SplitSequences, AreKeptWhenTheWaitRunsOutBetweenThePieces)
{
    const SplitCase& c = GetParam();
    std::vector<std::string> expected = c.Events;
    expected.push_back("key 1E61/0");  // what follows the sequence is read as usual
    // Both pieces are never empty: the six bytes of "ESC [1;5D" with FirstSplit 2 are cut after 2,
    // 3, 4 and 5 bytes.
    for (size_t split = c.FirstSplit; split < c.Bytes.size(); ++split) {
        KeyDecoder d;
        std::vector<InputEvent> events;
        DecodeBytes(d, c.Bytes.substr(0, split), events);
        // The delay runs out between the pieces, which must neither produce an event nor discard
        // the first piece.
        DecodePendingAsComplete(d, events);
        EXPECT_TRUE(events.empty()) << "split at " << split;
        EXPECT_FALSE(WaitsForEscapeDelay(d)) << "split at " << split << ": the host would wait for nothing";
        // The added 'a' shows that the sequence ends exactly at its final byte: if it ended early,
        // its rest would appear as keys, and if late, the 'a' would be lost.
        DecodeBytes(d, c.Bytes.substr(split) + "a", events);
        EXPECT_EQ(Described(events), expected) << "split at " << split;
        EXPECT_FALSE(InputPending(d)) << "split at " << split;
    }
    // A second pass lets the delay run out many times within one sequence, where the loop above
    // does so once.
    KeyDecoder d;
    std::vector<InputEvent> events;
    for (size_t i = 0; i < c.Bytes.size(); ++i) {
        DecodeBytes(d, c.Bytes.substr(i, 1), events);
        // i + 1 is the number of bytes delivered so far, so with FirstSplit 2 the delay first runs
        // out after the second byte, not after the lone Esc.
        if (i + 1 >= c.FirstSplit) DecodePendingAsComplete(d, events);
    }
    DecodeBytes(d, "a", events);
    EXPECT_EQ(Described(events), expected) << "a byte at a time, the wait running out after each";
}

// Legacy reports add 32 to each value: 20h, 25h, 23h stand for button 0, column 5, row 3, hence
// "mouse 1 at 5,3". In SgrWheel, 65 is a step down and comes out as the Down key.
// AltBeforeASequence must remember its leading Esc across the delay, or F1 would be 3B00/0 and not
// 6800/8.
INSTANTIATE_TEST_SUITE_P(Reports, SplitSequences,
                         ::testing::Values(SplitCase{"SgrPress", "\x1b[<0;5;3M", 2, {"mouse 1 at 5,3"}},
                                           SplitCase{"SgrRelease", "\x1b[<0;15;23m", 2, {"mouse 0 at 15,23"}},
                                           SplitCase{"SgrWheel", "\x1b[<65;1;1M", 2, {"key 5000/0"}},
                                           SplitCase{"LegacyPress", "\x1b[M\x20\x25\x23", 2, {"mouse 1 at 5,3"}},
                                           SplitCase{"CtrlLeft", "\x1b[1;5D", 2, {"key 7300/4"}},
                                           SplitCase{"F5", "\x1b[15~", 2, {"key 3F00/0"}},
                                           SplitCase{"LinuxConsoleF1", "\x1b[[A", 2, {"key 3B00/0"}},
                                           SplitCase{"ModeReport", "\x1b[?69;2$y", 2, {"mode 69;2"}},
                                           // "ESC O" alone is Alt+O; with its modifier digit it is a sequence.
                                           SplitCase{"Ss3WithModifier", "\x1bO5P", 3, {"key 5E00/4"}},
                                           SplitCase{"AltBeforeASequence", "\x1b\x1b[11~", 3, {"key 6800/8"}}),
                         testing_support::CaseName());

// Begun is an unfinished sequence and Then the bytes that break it off. Events lists only what
// Then yields, since Begun must leave no trace.
struct EndingCase {
    const char* Name;
    std::string Begun;
    std::string Then;
    std::vector<std::string> Events;
};

class EndsABegunSequence : public ::testing::TestWithParam<EndingCase> {};

// A sequence kept for its rest never holds up what a person types next: a byte that
// cannot continue it drops what came of it, and is read as itself.
TEST_P(EndsABegunSequence, AByteThatCannotContinueIt)
{
    const EndingCase& c = GetParam();
    // Runs each case with and without the delay between the two parts, because a kept sequence
    // must give way to the new byte either way.
    for (bool waitBetween : {false, true}) {
        KeyDecoder d;
        std::vector<InputEvent> events;
        DecodeBytes(d, c.Begun, events);
        if (waitBetween) DecodePendingAsComplete(d, events);
        DecodeBytes(d, c.Then, events);
        // Needed for the cases where Then is a lone Esc: it drops the old sequence at once but
        // becomes a key only when its own delay ends.
        DecodePendingAsComplete(d, events);
        EXPECT_EQ(Described(events), c.Events) << (waitBetween ? "the wait between" : "no wait between");
        EXPECT_FALSE(InputPending(d));
    }
}

// Esc and Enter lie below 20h, so they cannot be parameters, final bytes or the offset values of a
// legacy report. In ANewSequence the Esc drops "ESC [<0;5" and at the same time opens "ESC [A",
// which gives one Up key and no mouse event.
INSTANTIATE_TEST_SUITE_P(Bytes, EndsABegunSequence,
                         ::testing::Values(EndingCase{"EscAfterTheIntroducer", "\x1b[", "\x1b", {"key 011B/0"}},
                                           EndingCase{"EscInAnSgrReport", "\x1b[<0;5", "\x1b", {"key 011B/0"}},
                                           EndingCase{"EnterInAKeySequence", "\x1b[1;5", "\r", {"key 1C0D/0"}},
                                           EndingCase{"EscInALegacyReport", "\x1b[M\x20", "\x1b", {"key 011B/0"}},
                                           EndingCase{"EscAfterAnSs3Digit", "\x1bO5", "\x1b", {"key 011B/0"}},
                                           EndingCase{"EscInALinuxConsoleKey", "\x1b[[", "\x1b", {"key 011B/0"}},
                                           EndingCase{"ANewSequence", "\x1b[<0;5", "\x1b[A", {"key 4800/0"}}),
                         testing_support::CaseName());

// Pending is undecided input and Waits tells whether the end of the delay would settle it.
struct WaitCase {
    const char* Name;
    std::string Pending;
    bool Waits;
};

class EscapeWait : public ::testing::TestWithParam<WaitCase> {};

// The host waits out the delay only for what its end decides: otherwise a lone Esc
// would never be a key, or a kept sequence would have it poll without pause.
TEST_P(EscapeWait, IsWaitedForOnlyWhereItDecides)
{
    KeyDecoder d;
    std::vector<InputEvent> events;
    DecodeBytes(d, GetParam().Pending, events);
    // Each of these inputs must be held back whole; an event here would mean the decoder decided
    // too early.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(WaitsForEscapeDelay(d), GetParam().Waits);
}

// The cases come close to pairs: "ESC O" may still be Alt+O and waits, "ESC O5" can only be a
// sequence and does not. Two Escs wait, but with '[' after them they no longer do. Half a UTF-8
// character such as C3h waits too, since the end of the delay is what gives it up.
INSTANTIATE_TEST_SUITE_P(Pending, EscapeWait,
                         ::testing::Values(WaitCase{"Nothing", "", false}, WaitCase{"LoneEsc", "\x1b", true},
                                           WaitCase{"TwoEscapes", "\x1b\x1b", true}, WaitCase{"EscAndO", "\x1bO", true},
                                           WaitCase{"StartOfACharacter", "\xc3", true},
                                           WaitCase{"AltAndTheStartOfACharacter", "\x1b\xc3", true},
                                           WaitCase{"TheIntroducer", "\x1b[", false},
                                           WaitCase{"AnSgrReportBegun", "\x1b[<0;5", false},
                                           WaitCase{"AnSs3Digit", "\x1bO5", false},
                                           WaitCase{"AltBeforeTheIntroducer", "\x1b\x1b[", false}),
                         testing_support::CaseName());

// The rest of a sequence too long to be one is dropped however late it comes.
TEST(KeyDecoder, AnOverlongSequenceSplitByTheWaitIsDroppedWhole)
{
    KeyDecoder d;
    std::vector<InputEvent> events;
    // The first piece has 23 bytes and is still kept as a possible report; the second brings it to
    // 43. From then on the decoder has to remember that it is discarding, even across the delay,
    // or ";5;3M" would be typed as five keys. Only the 'a' after the final M may come through.
    DecodeBytes(d, "\x1b[<" + std::string(20, '1'), events);
    DecodePendingAsComplete(d, events);
    DecodeBytes(d, std::string(20, '1'), events);
    DecodePendingAsComplete(d, events);
    DecodeBytes(d, ";5;3Ma", events);
    EXPECT_EQ(Described(events), (std::vector<std::string>{"key 1E61/0"}));
}

TEST(KeyDecoder, BackspaceOfTheTerminalDescription)
{
    KeyDecoder d;
    // By default byte 08h is Ctrl+H, scan code 23h with the Ctrl flag, while 7Fh is the Backspace
    // key.
    EXPECT_EQ(KeysOf(Decode(d, "\b")), (std::vector<Key>{{0x2308, C}}));
    // The setting takes effect on a decoder already in use. Byte 08h then gives the Backspace code
    // 0x0E08 without Ctrl, and 7Fh keeps its meaning, so both bytes produce the same key.
    d.BackspaceIsCtrlH = true;
    EXPECT_EQ(KeysOf(Decode(d, "\b\x7f")), (std::vector<Key>{{0x0E08, 0}, {0x0E08, 0}}));
}

// Without the added string, "ESC [11~" is F1 (0x3B00); with it the answer is F2 (0x3C00). "ESC [@"
// shows that a new form can be added, and the plain x must still decode as the letter.
TEST(KeyDecoder, TerminfoKeyStringsWinOverBuiltInForms)
{
    KeyDecoder d;
    AddKeyString(d, "\x1b[11~", PcKey::F2);  // a terminal of its own mind
    AddKeyString(d, "\x1b[@", PcKey::Ins);
    AddKeyString(d, "x", PcKey::Home);  // not a sequence: ignored
    EXPECT_EQ(KeysOf(Decode(d, "\x1b[11~\x1b[@x")), (std::vector<Key>{{0x3C00, 0}, {0x5200, 0}, {0x2D78, 0}}));
}

// The two numbers of a mode report as the decoder passes them on: "ESC [?69;2$y" gives Mode 69 and
// State 2.
struct ModeReport {
    int Mode, State;
    bool operator==(const ModeReport&) const = default;
};

void PrintTo(const ModeReport& r, std::ostream* os) { *os << r.Mode << ";" << r.State; }

// A Mode of zero marks an event that is no report, so only Mode is tested. State may be zero and
// is still kept.
std::vector<ModeReport> ReportsOf(const std::vector<InputEvent>& events)
{
    std::vector<ModeReport> reports;
    for (const InputEvent& e : events)
        if (e.Mode != 0) reports.push_back({e.Mode, e.ModeState});
    return reports;
}

// Reports and Keys are compared separately, so a case fixes what each kind contains but not how
// the two are interleaved.
struct ReportCase {
    const char* Name;
    std::string Bytes;
    std::vector<ModeReport> Reports;
    std::vector<Key> Keys;
};

class ModeReports : public ::testing::TestWithParam<ReportCase> {};

// The answer to a mode query (DECRPM) is neither key nor mouse; what follows it is.
TEST_P(ModeReports, AreTakenApartFromKeys)
{
    KeyDecoder d;
    std::vector<InputEvent> events = Decode(d, GetParam().Bytes);
    EXPECT_EQ(ReportsOf(events), GetParam().Reports);
    EXPECT_EQ(KeysOf(events), GetParam().Keys);
}

// NotRecognised expects an event although its state is 0, because that too is an answer.
// WithoutItsState gives no report but must be used up to its y, so that only the z is read as a
// key. RxvtShiftInsertStaysAKey has no '?', which is what lets its '$' end the sequence.
INSTANTIATE_TEST_SUITE_P(Answers, ModeReports,
                         ::testing::Values(ReportCase{"Reset", "\x1b[?69;2$y", {{69, 2}}, {}},
                                           ReportCase{"NotRecognised", "\x1b[?69;0$y", {{69, 0}}, {}},
                                           ReportCase{"FollowedByAKey", "\x1b[?69;1$yz", {{69, 1}}, {{0x2C7A, 0}}},
                                           ReportCase{"WithoutItsState", "\x1b[?69$yz", {}, {{0x2C7A, 0}}},
                                           // rxvt's Shift+Ins ends in the '$' that a report has inside.
                                           ReportCase{"RxvtShiftInsertStaysAKey", "\x1b[2$", {}, {{0x5200, S}}}),
                         testing_support::CaseName());

TEST(KeyDecoder, AModeReportSplitAcrossReadsWaits)
{
    KeyDecoder d;
    std::vector<InputEvent> events;
    // The input stops at the '$', which would complete an rxvt key; the '?' earlier in the
    // sequence must make the decoder hold on for the y.
    DecodeBytes(d, "\x1b[?69;2$", events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(InputPending(d));
    DecodeBytes(d, "y", events);
    EXPECT_EQ(ReportsOf(events), (std::vector<ModeReport>{{69, 2}}));
    EXPECT_FALSE(InputPending(d));
}

// Buttons is the set held after the event, one bit each: 1 left, 2 right, 4 middle. Column and Row
// are the numbers from the report, counted from 1.
struct MouseState {
    uint16_t Buttons;
    int Column, Row;
    bool operator==(const MouseState&) const = default;
};

// Keeps the order of the events and leaves out wheel steps, which arrive as keys.
std::vector<MouseState> MouseOf(const std::vector<InputEvent>& events)
{
    std::vector<MouseState> states;
    for (const InputEvent& e : events)
        if (e.Mouse) states.push_back({e.Buttons, e.Column, e.Row});
    return states;
}

TEST(KeyDecoder, SgrMouseReportsBecomeButtonStates)
{
    KeyDecoder d;
    // Each report names one button, numbered 0 left, 1 middle, 2 right, and the decoder has to
    // keep the set of those held. A right press (2) while left is down gives 1 | 2 = 3, and
    // releasing left then leaves 2. Adding 32 marks movement, so 32 is a drag with the left button
    // and changes only the position.
    std::string reports =
        "\x1b[<0;5;3M"      // left press
        "\x1b[<32;6;3M"     // drag
        "\x1b[<2;6;3M"      // right press as well
        "\x1b[<0;7;4m"      // left release
        "\x1b[<2;7;4m"      // right release
        "\x1b[<1;1;1M"      // middle press
        "\x1b[<64;1;1M"     // wheel: a key, no button state
        "\x1b[<1;200;90m";  // middle release far outside
    // Eight reports give seven states, as the wheel adds none. The last one keeps 200,90 as sent:
    // the decoder does not limit positions to the screen.
    EXPECT_EQ(
        MouseOf(Decode(d, reports)),
        (std::vector<MouseState>{{1, 5, 3}, {1, 6, 3}, {3, 6, 3}, {2, 7, 4}, {0, 7, 4}, {4, 1, 1}, {0, 200, 90}}));
}

// Uses KeyCase again, but as a suite of its own, because its test must also rule out mouse events.
class WheelSteps : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WheelSteps, AreTheArrowKeys)
{
    KeyDecoder d;
    std::vector<InputEvent> events = Decode(d, GetParam().Bytes);
    EXPECT_EQ(KeysOf(events), GetParam().Keys);
    // KeysOf would hide a button state sent along with the key, so its absence is checked here.
    EXPECT_TRUE(MouseOf(events).empty());
}

// Wheel steps are 64 up and 65 down, plus 4 Shift, 8 Alt and 16 Ctrl: 68 is 64 + 4, and 89 is 65 +
// 8 + 16. The modifiers are dropped, so the arrows have no flags. A legacy report sends 64 + 32 =
// 60h. Sideways steps, the release form and buttons from 128 up give nothing.
INSTANTIATE_TEST_SUITE_P(
    Reports, WheelSteps,
    ::testing::Values(KeyCase{"SgrUp", "\x1b[<64;10;5M", {{0x4800, 0}}},
                      KeyCase{"SgrDown", "\x1b[<65;10;5M", {{0x5000, 0}}},
                      KeyCase{"WithModifiers", "\x1b[<68;1;1M\x1b[<89;1;1M", {{0x4800, 0}, {0x5000, 0}}},
                      KeyCase{"LegacyUpAndDown", "\x1b[M\x60\x21\x21\x1b[M\x61\x21\x21", {{0x4800, 0}, {0x5000, 0}}},
                      KeyCase{"Sideways", "\x1b[<66;1;1M\x1b[<67;1;1M", {}},
                      KeyCase{"ReleaseForm", "\x1b[<64;1;1m", {}},
                      KeyCase{"ExtraButtons", "\x1b[<128;1;1M\x1b[<129;1;1M", {}}),
    testing_support::CaseName());

TEST(KeyDecoder, WheelLeavesTheHeldButtonsAlone)
{
    KeyDecoder d;
    // Left goes down, the wheel turns at another place, left comes up. If the low bits of 65 were
    // taken for a button, the middle one would join the held set and still be there after the
    // release.
    std::vector<InputEvent> events = Decode(d, "\x1b[<0;5;3M\x1b[<65;6;3M\x1b[<0;5;3m");
    EXPECT_EQ(MouseOf(events), (std::vector<MouseState>{{1, 5, 3}, {0, 5, 3}}));
    EXPECT_EQ(KeysOf(events), (std::vector<Key>{{0x5000, 0}}));
}

// Reports longer than any real one are noise, dropped whole; the decoder reads none of
// the bytes past the input while it finds that out, and what follows decodes as usual.
TEST(KeyDecoder, OverlongSgrMouseReportsAreDropped)
{
    struct Case {
        const char* Name;
        std::string Report;
    };
    // The introducer counts towards the length: 29 digits after "ESC [<" make 32 bytes, and 40
    // make 43. The cases without a final byte show that noise is given up even when nothing ever
    // ends it.
    const Case cases[] = {
        {"DigitsUpToTheLimit", "\x1b[<" + std::string(29, '1')},
        {"DigitsUpToTheLimitThenTheFinalByte", "\x1b[<" + std::string(29, '1') + "M"},
        {"SeparatorsUpToTheLimit", "\x1b[<" + std::string(29, ';')},
        {"DigitsBeyondTheLimit", "\x1b[<" + std::string(40, '2')},
        {"DigitsBeyondTheLimitThenTheFinalByte", "\x1b[<" + std::string(40, '2') + "M"},
        {"CsiParametersBeyondTheLimit", "\x1b[" + std::string(40, '1') + "~"},
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        std::vector<InputEvent> events;
        DecodeBytes(d, c.Report, events);
        DecodePendingAsComplete(d, events);
        EXPECT_TRUE(MouseOf(events).empty()) << c.Name;
        EXPECT_TRUE(KeysOf(events).empty()) << c.Name << ": " << testing::PrintToString(KeysOf(events));
        // Stricter than for a sequence of normal length, which would stay pending after the delay.
        EXPECT_FALSE(InputPending(d)) << c.Name;
        // Only the events are cleared. The decoder stays the same, so anything left over from the
        // noise would spoil the next report or the letter after it.
        events.clear();
        DecodeBytes(d, "\x1b[<0;5;3Ma", events);
        EXPECT_EQ(MouseOf(events), (std::vector<MouseState>{{1, 5, 3}})) << c.Name;
        EXPECT_EQ(KeysOf(events), (std::vector<Key>{{0x1E61, 0}})) << c.Name;
    }
}

TEST(KeyDecoder, LegacyMouseReports)
{
    KeyDecoder d;
    // Each value has 32 added: 20h is button 0, and 23h is 3, which means a release without saying
    // which button. The decoder therefore clears all held buttons and reports 0.
    std::string reports =
        "\x1b[M\x20\x25\x23"
        "\x1b[M\x23\x25\x23";  // left press at (5,3), release
    EXPECT_EQ(MouseOf(Decode(d, reports)), (std::vector<MouseState>{{1, 5, 3}, {0, 5, 3}}));
}

TEST(KeyDecoder, RandomAndTruncatedInputNeverStalls)
{
    // The fixed seed gives the same inputs on each run, so the round number in a failure message
    // is enough to find the input again.
    std::mt19937 random(1234);
    // Openings, separators, final bytes and cut-off UTF-8 characters, which combine into nearly
    // valid sequences far more often than random bytes would.
    const std::string pieces[] = {
        "\x1b",         "[",         "O",       "<", ";",  "1",       "5", "~", "M", "m", "A", "\xc3", "\xa9", "\x7f",
        "\x1b[<0;5;3M", "\x1b[1;5D", "\x1b[[A", "a", "\r", "\xe2\x82"};
    for (int round = 0; round < 2000; ++round) {
        KeyDecoder d;
        std::vector<InputEvent> events;
        std::string input;
        int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            // About one step in three adds a raw byte, so values missing from the pieces, NUL
            // among them, occur as well. A length of 0 leaves the input empty, and the decoder
            // must cope with that too.
            if (random() % 3 == 0)
                input += static_cast<char>(random() % 256);
            else
                input += pieces[random() % std::size(pieces)];
        }
        size_t at = 0;
        while (at < input.size()) {
            // Reads of 1 to 7 bytes, cut to what is left, put the boundaries at arbitrary places
            // within sequences. As n is at least 1, the loop always ends.
            size_t n = std::min<size_t>(1 + random() % 7, input.size() - at);
            DecodeBytes(d, std::string_view(input).substr(at, n), events);
            // Unfinished input must stay bounded whatever arrives; a decoder that kept collecting
            // parameters would fail here.
            ASSERT_LE(d.Pending.size(), 40u) << "round " << round;
            at += n;
        }
        DecodePendingAsComplete(d, events);
        // A kept sequence may still be pending at this point, but the host must not be told to
        // wait for it again after the delay has ended.
        ASSERT_FALSE(WaitsForEscapeDelay(d)) << "round " << round;
        // The decoder still works after the noise.
        events.clear();
        // The leading Esc breaks off whatever the noise left unfinished and starts Up, so exactly
        // one key must come out.
        DecodeBytes(d, "\x1b[A", events);
        ASSERT_EQ(KeysOf(events), (std::vector<Key>{{0x4800, 0}})) << "round " << round;
    }
}

}  // namespace
