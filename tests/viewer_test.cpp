#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "input/events.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "platform/input_queue.h"
#include "platform/printer_port.h"
#include "tests/support/configured_disk.h"
#include "tests/support/environment.h"
#include "tests/support/file_bytes.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_file.h"
#include "tests/support/screen_rows.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/viewer_screen.h"
#include "viewer/text_buffer.h"
#include "viewer/viewer_window.h"
#include "windows/panels.h"

namespace {

using namespace platform::headless;
using testing_support::CentredColumn;
using testing_support::CentredText;
using testing_support::InputCase;
using testing_support::NumberedLines;
using testing_support::PrintTo;
using testing_support::RowLine;
using testing_support::RowsShown;
using testing_support::SameScreen;
using testing_support::ScratchFile;
using testing_support::ScreenRows;

// The launcher opens the viewer with an item's title; the title bar centres it
// between columns 4 and 80.
const std::string Title(testing_support::DiskItem(1).Title);
const int TitleCol = CentredColumn(Title, 4, 80);
const std::string EndMarker = " - END OF TEXT - ";
const std::string StatusText = "F1 Help  \x18\x19 Scroll  PgUp, PgDn Page  F5 Print  SPACE Return";
constexpr int ScrollCol = 79;

bool EndMarkerShown() { return RowText(22, 31, 47) == EndMarker && AttrAt(22, 31) == 0x1E; }

// The lines shown on text rows 4 to 22, blank rows (and the end marker's) as empty strings.
std::vector<std::string> PageLines()
{
    std::vector<std::string> lines;
    for (int row = 4; row <= 21; ++row) lines.push_back(RowLine(row));
    lines.push_back(EndMarkerShown() ? "" : RowLine(22));
    return lines;
}

std::vector<std::string> NumberedPage(int first, int last)
{
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i));
    lines.resize(19);
    return lines;
}

// The launcher's screen behind the viewer, and the viewer it opens.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override { testing_support::StartWithViewerBackdrop(); }

    void Write(const std::string& bytes) { file = std::make_unique<ScratchFile>(bytes); }

    // Runs the viewer over the queued input; every item must be used, and nothing
    // may be left of the viewer's resources.
    void View(const std::string& path)
    {
        viewer::ViewFile(3, 1, 20, 80, path, Title, ExitLabel, "when done reading");
        EXPECT_EQ(QueuedInput(), 0u) << "the viewer left before all input was used";
        EXPECT_EQ(viewer::TextBuffer, nullptr);
    }
    void View() { View(file->Path); }

    void Check(std::function<void()> check) { QueueAction(std::move(check)); }

    std::unique_ptr<ScratchFile> file;
    std::string ExitLabel = "Return";
};

TEST_F(Viewer, DrawsTitleBarPageScrollBarAndHotKeyLine)
{
    Write("^Igreen heading\r\nplain text\r\n");
    std::string backdrop = RowText(1) + RowText(2) + RowText(23) + RowText(24);
    Check([&] {
        for (int col = 1; col <= 80; ++col) EXPECT_EQ(AttrAt(3, col), col == 2 ? 0x4A : 0x4F) << col;
        EXPECT_EQ(RowText(3, 1, 3), "[\xFE]");
        const int afterTitle = TitleCol + static_cast<int>(Title.size());
        EXPECT_EQ(CentredText(3, Title, 4, 80), Title);
        EXPECT_EQ(RowText(3, 4, TitleCol - 1), std::string(static_cast<std::size_t>(TitleCol - 4), ' '));
        EXPECT_EQ(RowText(3, afterTitle, 80), std::string(static_cast<std::size_t>(81 - afterTitle), ' '));
        EXPECT_EQ(RowText(4, 1, 15), " green heading ");
        EXPECT_EQ(AttrAt(4, 2), 0x2F);
        EXPECT_EQ(RowLine(5), "plain text");
        EXPECT_EQ(AttrAt(5, 2), 0x70);
        EXPECT_EQ(CharAt(4, ScrollCol), 0x1E);
        EXPECT_EQ(CharAt(22, ScrollCol), 0x1F);
        EXPECT_EQ(CharAt(4, 78), 0xDA);
        EXPECT_EQ(CharAt(22, 80), 0xD9);
        EXPECT_TRUE(EndMarkerShown());
        EXPECT_EQ(RowText(25, 11, 69), StatusText);
        EXPECT_EQ(AttrAt(25, 11), 0x0E);  // "F1"
        EXPECT_EQ(AttrAt(25, 14), 0x0C);  // "Help"
        EXPECT_EQ(AttrAt(25, 58), 0x0E);  // "SPACE"
        EXPECT_EQ(RowText(1) + RowText(2) + RowText(23) + RowText(24), backdrop);
    });
    QueueKey(input::KeyEsc);
    View();
}

TEST_F(Viewer, GivesTheCallerItsZonesAndTheWholeScreenBack)
{
    Write(NumberedLines(30));
    input::AddHotZone(7, 8, 9, 10, 777);
    QueueKey(input::KeyEsc);
    View();
    ASSERT_NE(input::HotZoneList, nullptr);
    EXPECT_EQ(input::HotZoneList->Code, 777);
    EXPECT_EQ(input::HotZoneList->Next, nullptr);
    platform::GotoXY(80, 25);
    EXPECT_EQ(platform::WhereX(), 80);
    EXPECT_EQ(platform::WhereY(), 25);
}

// Each way out, given as the input that leaves.
class Leaving : public Viewer, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Leaving, EndsTheViewerWithoutATone)
{
    Write(NumberedLines(100));
    GetParam().Queue();
    View();
    EXPECT_EQ(BeepCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Leaving,
                         ::testing::Values(InputCase{"Esc", [] { QueueKey(input::KeyEsc); }},
                                           InputCase{"F10", [] { QueueKey(input::KeyF10); }},
                                           InputCase{"Space", [] { QueueKey(input::KeySpace); }},
                                           InputCase{"RightClick", [] { QueueClick(40, 10, 2); }},
                                           InputCase{"MiddleClick", [] { QueueClick(40, 10, 4); }},
                                           InputCase{"CloseBox", [] { QueueClick(2, 3); }},
                                           InputCase{"SpaceOnTheHotKeyLine", [] { QueueClick(60, 25); }},
                                           InputCase{"EnterOnTheLastPage",
                                                     [] {
                                                         QueueKey(input::KeyEnd);
                                                         QueueKey(input::KeyEnter);
                                                     }}),
                         testing_support::CaseName());

// The zones of the hot-key line lie on its highlighted key names, one for each arrow,
// wherever an exit word of its length moves the centred line.
struct ExitWord {
    const char* Name;
    const char* Word;
};

class StatusZones : public Viewer, public ::testing::WithParamInterface<ExitWord> {};

using Columns = std::vector<std::pair<int, int>>;

Columns ZonesOnTheBottomRow()
{
    Columns zones;
    for (const input::HotZone* zone = input::HotZoneList; zone != nullptr; zone = zone->Next)
        if (zone->TopRow == 25) zones.push_back({zone->LeftCol, zone->RightCol});
    std::sort(zones.begin(), zones.end());
    return zones;
}

Columns HighlightedKeysWithAnArrowEach()
{
    Columns keys;
    for (int col = 1; col <= 80; ++col) {
        if (AttrAt(25, col) != 0x0E) continue;
        bool arrow = CharAt(25, col) == 0x18 || CharAt(25, col) == 0x19;
        if (keys.empty() || keys.back().second != col - 1 || arrow)
            keys.push_back({col, col});
        else
            keys.back().second = col;
    }
    return keys;
}

TEST_P(StatusZones, LieOnTheKeyNamesAndSpaceLeaves)
{
    ExitLabel = GetParam().Word;
    Write(NumberedLines(100));
    Check([] {
        Columns keys = HighlightedKeysWithAnArrowEach();
        ASSERT_EQ(keys.size(), 7u);
        EXPECT_EQ(ZonesOnTheBottomRow(), keys);
        QueueClick(keys.back().second, 25);  // the last letter of "SPACE"
    });
    View();
    EXPECT_EQ(BeepCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(ExitWords, StatusZones,
                         ::testing::Values(ExitWord{"Return", "Return"}, ExitWord{"Back", "Back"},
                                           ExitWord{"Continue", "Continue"}, ExitWord{"None", ""}),
                         testing_support::CaseName());

// Inputs the viewer refuses on its first page of a long text: one tone, same page.
class Refused : public Viewer, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Refused, SoundsTheToneAndChangesNothing)
{
    Write(NumberedLines(100));
    ScreenRows before;
    Check([&] { before = RowsShown(); });
    GetParam().Queue();
    Check([&] {
        EXPECT_EQ(BeepCount(), 1);
        EXPECT_TRUE(SameScreen(before, RowsShown()));
    });
    QueueKey(input::KeyEsc);
    View();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refused,
    ::testing::Values(InputCase{"F6", [] { QueueKey(0x4000); }}, InputCase{"Letter", [] { QueueKey(0x1E61); }},
                      InputCase{"CtrlLetter", [] { QueueKey(0x1E01, CtrlFlag); }},
                      InputCase{"AltLetter", [] { QueueKey(0x1E00, AltFlag); }},
                      InputCase{"CtrlAltDown", [] { QueueKey(input::KeyDown, CtrlFlag | AltFlag); }},
                      InputCase{"Up", [] { QueueKey(input::KeyUp); }},
                      InputCase{"ShiftTab", [] { QueueKey(input::KeyShiftTab); }},
                      InputCase{"PgUp", [] { QueueKey(input::KeyPgUp); }},
                      InputCase{"BracketBesideTheCloseBox", [] { QueueClick(3, 3); }},
                      InputCase{"ReturnBesideSpace", [] { QueueClick(64, 25); }},
                      InputCase{"OutsideEveryZone", [] { QueueClick(40, 10); }}),
    testing_support::CaseName());

// Keys and the clicks that stand for them, each moving the first page of 100 lines.
struct MoveCase {
    const char* Name;
    std::function<void()> Queue;
    int TopLine;
};

class Moves : public Viewer, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, BringTheExpectedLineToTheTop)
{
    Write(NumberedLines(100));
    QueueKey(input::KeyPgDn);
    QueueKey(input::KeyPgDn);  // line 39 on top, the thumb in the track's middle
    GetParam().Queue();
    Check([&] {
        EXPECT_EQ(RowLine(4), "line " + std::to_string(GetParam().TopLine));
        EXPECT_EQ(BeepCount(), 0);
    });
    QueueKey(input::KeyEsc);
    View();
}

INSTANTIATE_TEST_SUITE_P(Inputs, Moves,
                         ::testing::Values(MoveCase{"Down", [] { QueueKey(input::KeyDown); }, 40},
                                           MoveCase{"Right", [] { QueueKey(input::KeyRight); }, 40},
                                           MoveCase{"Tab", [] { QueueKey(input::KeyTab); }, 40},
                                           MoveCase{"Up", [] { QueueKey(input::KeyUp); }, 38},
                                           MoveCase{"Left", [] { QueueKey(input::KeyLeft); }, 38},
                                           MoveCase{"ShiftTab", [] { QueueKey(input::KeyShiftTab); }, 38},
                                           MoveCase{"PgDn", [] { QueueKey(input::KeyPgDn); }, 58},
                                           MoveCase{"PgUp", [] { QueueKey(input::KeyPgUp); }, 20},
                                           MoveCase{"Enter", [] { QueueKey(input::KeyEnter); }, 58},
                                           MoveCase{"TrackBelowTheThumb", [] { QueueClick(ScrollCol, 20); }, 58},
                                           MoveCase{"TrackAboveTheThumb", [] { QueueClick(ScrollCol, 6); }, 20},
                                           MoveCase{"UpOnTheHotKeyLine", [] { QueueClick(20, 25); }, 38},
                                           MoveCase{"DownOnTheHotKeyLine", [] { QueueClick(21, 25); }, 40},
                                           MoveCase{"PgUpOnTheHotKeyLine", [] { QueueClick(33, 25); }, 20},
                                           MoveCase{"PgDnOnTheHotKeyLine", [] { QueueClick(40, 25); }, 58},
                                           MoveCase{"ThumbPressedAndReleased", [] { QueueClick(ScrollCol, 13); }, 39}),
                         testing_support::CaseName());

// PgDn with the end of the text close below the first page.
struct NearTheEndCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Page;  // the page after PgDn, as PageLines gives it
    bool EndMarker;
};

class PgDnNearTheEnd : public Viewer, public ::testing::WithParamInterface<NearTheEndCase> {};

TEST_P(PgDnNearTheEnd, BringsTheEndUpWithoutPassingIt)
{
    const NearTheEndCase& c = GetParam();
    Write(c.Text);
    Check([] { EXPECT_FALSE(EndMarkerShown()); });
    QueueKey(input::KeyPgDn);
    Check([&] {
        EXPECT_EQ(PageLines(), c.Page);
        EXPECT_EQ(EndMarkerShown(), c.EndMarker);
    });
    QueueKey(input::KeyEsc);
    View();
}

std::vector<std::string> WithRow(std::vector<std::string> lines, size_t row, const std::string& line)
{
    lines.at(row) = line;
    return lines;
}

// One byte below the page is a line of its own, which one line down brings up; from
// two bytes on, PgDn moves a whole page.
INSTANTIATE_TEST_SUITE_P(Texts, PgDnNearTheEnd,
                         ::testing::Values(NearTheEndCase{"LastLineOnTheBottomRow", NumberedLines(19),
                                                          NumberedPage(2, 19), true},
                                           NearTheEndCase{"OneByteBelowThePage", NumberedLines(19) + "x",
                                                          WithRow(NumberedPage(2, 19), 18, "x"), false},
                                           NearTheEndCase{"TwoBytesBelowThePage", NumberedLines(19) + "xy",
                                                          WithRow(std::vector<std::string>(19), 0, "xy"), true}),
                         testing_support::CaseName());

// Keys pressed on a text in steps, and the page each step leaves; the last key leaves
// the viewer without a tone.
constexpr int WholeTrackShaded = 0, ThumbNotChecked = -1;

struct PageStep {
    std::vector<input::KeyCode> Keys;
    std::vector<std::string> Page;  // as PageLines gives it
    bool EndMarker;
    int ThumbRow;  // the one shaded row of the track, WholeTrackShaded or ThumbNotChecked
    int Beeps;     // tones so far
};

struct PagingCase {
    const char* Name;
    std::string Text;
    std::vector<PageStep> Steps;
    input::KeyCode Leave;
};

class Paging : public Viewer, public ::testing::WithParamInterface<PagingCase> {};

// The track of the launcher's viewer, rows 5 to 21: '#' where it is shaded.
std::string TrackShown()
{
    std::string track;
    for (int row = 5; row <= 21; ++row) track += CharAt(row, ScrollCol) == 0xB2 ? '#' : '.';
    return track;
}

std::string TrackWithThumbOn(int thumbRow)
{
    if (thumbRow == WholeTrackShaded) return std::string(17, '#');
    std::string track(17, '.');
    track.at(static_cast<std::size_t>(thumbRow - 5)) = '#';
    return track;
}

TEST_P(Paging, EachStepShowsItsPage)
{
    const PagingCase& c = GetParam();
    Write(c.Text);
    for (const PageStep& step : c.Steps) {
        for (input::KeyCode key : step.Keys) QueueKey(key);
        Check([&step] {
            EXPECT_EQ(PageLines(), step.Page);
            EXPECT_EQ(EndMarkerShown(), step.EndMarker);
            if (step.ThumbRow != ThumbNotChecked) {
                EXPECT_EQ(TrackShown(), TrackWithThumbOn(step.ThumbRow));
            }
            EXPECT_EQ(BeepCount(), step.Beeps);
        });
    }
    QueueKey(c.Leave);
    View();
    EXPECT_EQ(BeepCount(), c.Steps.back().Beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Paging,
    ::testing::Values(
        PagingCase{"EndShowsTheLastLinesAndHomeTheFirst",
                   NumberedLines(100),
                   {{{input::KeyEnd}, NumberedPage(83, 100), true, 21, 0},
                    {{input::KeyDown, input::KeyPgDn}, NumberedPage(83, 100), true, 21, 2},
                    {{input::KeyHome}, NumberedPage(1, 19), false, 5, 2}},
                   input::KeyEsc},
        PagingCase{"EnterPagesByNineteenLinesAndLeavesOnTheLastPage",
                   NumberedLines(50),
                   {{{input::KeyEnter}, NumberedPage(20, 38), false, ThumbNotChecked, 0},
                    {{input::KeyEnter}, NumberedPage(39, 50), true, 21, 0}},
                   input::KeyEnter},
        PagingCase{"PagingPastTheEndShowsEmptyRowsUnderTheLastLines",
                   NumberedLines(25),
                   {{{input::KeyPgDn}, NumberedPage(20, 25), true, 21, 0}},
                   input::KeyEsc},
        PagingCase{
            "AnEmptyFileShowsTheMarkerAndRefusesToMove",
            "",
            {{{}, std::vector<std::string>(19), true, WholeTrackShaded, 0},
             {{input::KeyDown, input::KeyPgDn, input::KeyUp}, std::vector<std::string>(19), true, WholeTrackShaded, 3}},
            input::KeyEnter}),
    testing_support::CaseName());

class WholeTextShown : public Viewer, public ::testing::WithParamInterface<int> {};

TEST_P(WholeTextShown, EveryClickInTheScrollColumnBeeps)
{
    Write(NumberedLines(5));
    QueueClick(ScrollCol, GetParam());
    Check([] {
        EXPECT_EQ(BeepCount(), 1);
        EXPECT_EQ(PageLines(), NumberedPage(1, 5));
    });
    QueueKey(input::KeyEsc);
    View();
}

// Rows 4 and 22 are the arrows.
INSTANTIATE_TEST_SUITE_P(Rows, WholeTextShown, ::testing::Values(1, 2, 3, 4, 5, 13, 21, 22),
                         [](const ::testing::TestParamInfo<int>& test) { return "Row" + std::to_string(test.param); });

// The left button held on an arrow: a press, Held states of the button still down on
// the arrow, then the release, each taken by one pause of the shell.
struct HoldCase {
    const char* Name;
    uint16_t Before;  // a key that sets the page up first, or 0
    int Row;          // 4 the up arrow, 22 the down arrow
    int Held;
    int TopLine;                       // the line on the first text row afterwards
    std::vector<uint64_t> BeepStarts;  // milliseconds after the press
    uint64_t Milliseconds;
};

class HeldArrow : public Viewer, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HeldArrow, RepeatsEveryPauseUntilTheRelease)
{
    const HoldCase& c = GetParam();
    Write(NumberedLines(100));
    if (c.Before != 0) QueueKey(c.Before);
    uint64_t start = 0;
    Check([&] { start = Now(); });
    for (int i = 0; i <= c.Held; ++i) QueueMouse(1, ScrollCol, c.Row);
    QueueMouse(0, ScrollCol, c.Row);
    Check([&] {
        EXPECT_EQ(PageLines(), NumberedPage(c.TopLine, std::min(c.TopLine + 18, 100)));
        EXPECT_EQ(Now() - start, c.Milliseconds);
        std::vector<uint64_t> beepStarts;
        for (const ToneRecord& tone : Tones())
            if (tone.Hertz == 880 && tone.Start >= start) beepStarts.push_back(tone.Start - start);
        EXPECT_EQ(beepStarts, c.BeepStarts);
    });
    QueueKey(input::KeyEsc);
    View();
}

// Each repetition moves one line after its pause of 25 ms. A refused one beeps after
// its pause instead, and the beep's two tones of 60 ms are pauses too, in which the
// hand moves on: a repetition that beeps takes three of the queued states.
INSTANTIATE_TEST_SUITE_P(Holds, HeldArrow,
                         ::testing::Values(HoldCase{"DownArrowHeld", 0, 22, 3, 5, {}, 100},
                                           HoldCase{"UpArrowHeld", input::KeyPgDn, 4, 3, 16, {}, 100},
                                           HoldCase{"DownArrowClicked", 0, 22, 0, 2, {}, 25},
                                           HoldCase{"UpArrowClicked", input::KeyPgDn, 4, 0, 19, {}, 25},
                                           HoldCase{"DownArrowHeldAtTheEnd", input::KeyEnd, 22, 5, 83, {25, 170}, 290},
                                           HoldCase{"UpArrowHeldAtTheStart", 0, 4, 5, 1, {25, 170}, 290},
                                           HoldCase{"UpArrowHeldUpToTheStart", input::KeyDown, 4, 2, 1, {50}, 170}),
                         testing_support::CaseName());

// A flood of clicks on the up arrow at the top of the text, then Esc, as a terminal
// sends them: the host keeps a few of the button changes and the Esc after them, and
// hands them over one step in each of its calls, whichever work of the shell makes
// the call. The reads split the flood differently, so the Esc comes in a different
// step of the shell's work; in every one it must reach the viewer.
struct FloodCase {
    const char* Name;
    int Before;  // clicks read before the viewer opens
    int Later;   // clicks read with the Esc at the first wait that finds nothing handed over
};

class ClickFlood : public Viewer, public ::testing::WithParamInterface<FloodCase> {
protected:
    static void TakeClicks(int count)
    {
        platform::MouseSample press{1, platform::MouseUnitsOfCell(ScrollCol), platform::MouseUnitsOfCell(4)};
        platform::MouseSample release = press;
        release.Buttons = 0;
        for (int i = 0; i < count; ++i) {
            platform::TakeMouse(press);
            platform::TakeMouse(release);
        }
    }

    static void TakeClicksThenEsc(int count)
    {
        TakeClicks(count);
        platform::TakeKey(input::KeyEsc, 0);
    }
};

TEST_P(ClickFlood, DoesNotKeepTheEscAfterItFromTheViewer)
{
    const FloodCase& c = GetParam();
    Write(NumberedLines(100));
    if (c.Later == 0) {
        TakeClicksThenEsc(c.Before);
    } else {
        TakeClicks(c.Before);
        QueueAction([&c] { TakeClicksThenEsc(c.Later); });
    }
    View();
    EXPECT_GE(BeepCount(), 1);
    EXPECT_LE(BeepCount(), platform::PendingButtonChanges);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ClickFlood,
    ::testing::Values(FloodCase{"OneClick", 1, 0}, FloodCase{"TwoClicks", 2, 0}, FloodCase{"ThreeClicks", 3, 0},
                      FloodCase{"FourClicks", 4, 0}, FloodCase{"AThousandClicks", 1000, 0},
                      FloodCase{"OneClickThenOneMore", 1, 1}, FloodCase{"OneClickThenAThousand", 1, 1000},
                      FloodCase{"TwoClicksThenAThousand", 2, 1000}, FloodCase{"AThousandClicksThenOne", 1000, 1},
                      FloodCase{"AThousandClicksThenTwo", 1000, 2},
                      FloodCase{"AThousandClicksThenAThousand", 1000, 1000}),
    testing_support::CaseName());

TEST_F(Viewer, HelpOpensFromItsCellsOnTheTopRowAndTheHotKeyLine)
{
    Write(NumberedLines(30));
    const int cells[][2] = {{1, 73}, {1, 74}, {25, 11}, {25, 12}};
    for (const auto& cell : cells) {
        QueueClick(cell[1], cell[0]);
        Check([&cell] {
            EXPECT_EQ(RowText(15, 16, 47), "Press ENTER to return to viewer.") << cell[0] << "," << cell[1];
        });
        QueueKey(input::KeyEnter);
    }
    QueueKey(input::KeyEsc);
    View();
    EXPECT_EQ(BeepCount(), 0);
}

struct FailureCase {
    const char* Name;
    std::function<std::string(const std::string& dir)> Make;  // the path to view
};

class OpenFailure : public Viewer, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailure, ShowsTheDiskErrorBoxAndLeavesTheScreenAsItWas)
{
    ScratchFile scratch("");
    std::string path = GetParam().Make(scratch.Directory);
    if (path.empty()) GTEST_SKIP() << "the superuser reads every file";
    input::AddHotZone(7, 8, 9, 10, 777);
    ScreenRows before = RowsShown();
    Check([] {
        EXPECT_EQ(RowText(12, 24, 55), "Disk error; unable to read file.");
        EXPECT_EQ(RowText(14, 26, 55), "Press any key to continue. . .");
        EXPECT_EQ(RowText(3, 2, 2), std::string(1, '\xDF'));  // nothing of the viewer drawn
    });
    QueueKey(input::KeyEsc);
    View(path);
    EXPECT_TRUE(SameScreen(before, RowsShown()));
    ASSERT_NE(input::HotZoneList, nullptr);
    EXPECT_EQ(input::HotZoneList->Code, 777);
    EXPECT_EQ(input::HotZoneList->Next, nullptr);
    EXPECT_EQ(BeepCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFailure,
                         ::testing::Values(FailureCase{"Missing",
                                                       [](const std::string& dir) { return dir + "/MISSING.TXT"; }},
                                           FailureCase{"Directory",
                                                       [](const std::string& dir) {
                                                           std::string path = dir + "/INSTRUCT.TXT";
                                                           std::filesystem::create_directory(path);
                                                           return path;
                                                       }},
                                           FailureCase{"Unreadable",
                                                       [](const std::string& dir) {
                                                           if (geteuid() == 0) return std::string();
                                                           std::string path = dir + "/SECRET.TXT";
                                                           std::ofstream(path) << "hidden\n";
                                                           chmod(path.c_str(), 0);
                                                           return path;
                                                       }}),
                         testing_support::CaseName());

// The file changes under the viewer between keys; every command still works on the
// bytes it can get, and nothing is read outside the buffer.
TEST_F(Viewer, AFileThatShrinksOrGrowsWhileShownIsHarmless)
{
    Write(NumberedLines(4000));
    const std::string path = file->Path;
    QueueKey(input::KeyPgDn);
    QueueAction([&] { std::filesystem::resize_file(path, 100); });
    // Cut to less than a page, the text is all on the last page, where Enter would leave.
    for (uint16_t key : {input::KeyEnd, input::KeyUp, input::KeyPgUp, input::KeyHome, input::KeyDown, input::KeyEnd})
        QueueKey(key);
    QueueAction([&] { std::ofstream(path, std::ios::app) << std::string(100000, 'g') << NumberedLines(3000); });
    for (uint16_t key : {input::KeyHome, input::KeyEnter, input::KeyPgDn, input::KeyEnd, input::KeyPgUp, input::KeyUp})
        QueueKey(key);
    Check([] { EXPECT_EQ(CentredText(3, Title, 4, 80), Title); });
    QueueKey(input::KeyEsc);
    View();
}

TEST_F(Viewer, ALineOfAMegabyteWithoutBreaksPagesBothWays)
{
    std::string text;
    while (text.size() < 1'000'000) text += "lorem ipsum dolor sit amet ";
    Write(text);
    for (uint16_t key : {input::KeyPgDn, input::KeyPgDn, input::KeyEnd, input::KeyPgUp, input::KeyUp, input::KeyUp,
                         input::KeyPgUp, input::KeyDown})
        QueueKey(key);
    Check([] {
        EXPECT_EQ(BeepCount(), 0);
        for (int row = 4; row <= 22; ++row) EXPECT_NE(RowLine(row), "") << row;
    });
    QueueKey(input::KeyHome);
    Check([] { EXPECT_EQ(RowLine(4).substr(0, 11), "lorem ipsum"); });
    QueueKey(input::KeyEsc);
    View();
}

// Files beyond 2 GiB: text at both ends, zeros between (a sparse file).
TEST_F(Viewer, AHugeFileIsReadABufferOrTwoPerCommand)
{
    const int64_t size = int64_t{3} << 30;
    Write(NumberedLines(100));
    {
        std::string tail = NumberedLines(100);
        std::filesystem::resize_file(file->Path, static_cast<uintmax_t>(size) - tail.size());
        std::ofstream(file->Path, std::ios::app | std::ios::binary) << tail;
    }
    ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(file->Path)), size);
    std::vector<uint32_t> reads;
    auto count = [&] { QueueAction([&] { reads.push_back(platform::DosCalls.Reads); }); };
    const uint32_t before = platform::DosCalls.Reads;
    count();
    for (uint16_t key : {input::KeyDown, input::KeyPgDn, input::KeyEnd, input::KeyUp, input::KeyHome}) {
        QueueKey(key);
        count();
        if (key == input::KeyEnd)
            Check([] {
                EXPECT_EQ(PageLines(), NumberedPage(83, 100));
                EXPECT_EQ(CharAt(21, ScrollCol), 0xB2);
            });
    }
    QueueKey(input::KeyEsc);
    View();
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_LE(reads[0] - before, 3u) << "opening";
    const char* names[] = {"Down", "PgDn", "End", "Up", "Home"};
    for (size_t i = 1; i < reads.size(); ++i) EXPECT_LE(reads[i] - reads[i - 1], 3u) << names[i - 1];
}

// The file changes while the viewer waits for a key; the key then acts on the file as
// it is, and no line of the old text is shown again.
struct ChangeCase {
    const char* Name;
    int Lines;                     // the file at the start: NumberedLines(Lines)
    std::vector<uint16_t> Before;  // keys before the change
    std::function<void(const std::string& path)> Change;
    uint16_t Key;             // the key after the change
    int FirstLine, LastLine;  // the page afterwards, NumberedLines(.., Tail)
    std::string Tail;
    int Beeps;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.Name; }

std::vector<std::string> NumberedPage(int first, int last, const std::string& tail)
{
    std::vector<std::string> lines = NumberedPage(first, last);
    for (int i = 0; i <= last - first && i < 19; ++i) lines[static_cast<size_t>(i)] += tail;
    return lines;
}

class ChangedWhileShown : public Viewer, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedWhileShown, TheNextKeyActsOnTheFileAsItIsNow)
{
    const ChangeCase& c = GetParam();
    Write(NumberedLines(c.Lines));
    const std::string path = file->Path;
    for (uint16_t key : c.Before) QueueKey(key);
    QueueAction([&] { c.Change(path); });
    QueueKey(c.Key);
    Check([&] {
        EXPECT_EQ(PageLines(), NumberedPage(c.FirstLine, c.LastLine, c.Tail));
        EXPECT_EQ(BeepCount(), c.Beeps);
    });
    QueueKey(input::KeyEsc);
    View();
}

// The file cut to its first lines.
std::function<void(const std::string& path)> CutAfterLine(int lines)
{
    return [lines](const std::string& path) { std::filesystem::resize_file(path, NumberedLines(lines).size()); };
}

void Rewrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedWhileShown,
    ::testing::Values(ChangeCase{"RewrittenShorterThenHome",
                                 100,
                                 {input::KeyPgDn},
                                 [](const std::string& path) { Rewrite(path, NumberedLines(30, " new")); },
                                 input::KeyHome,
                                 1,
                                 19,
                                 " new",
                                 0},
                      ChangeCase{
                          "CutAboveThePageThenDown",
                          100,
                          {input::KeyPgDn, input::KeyPgDn},
                          [](const std::string& path) { std::filesystem::resize_file(path, NumberedLines(5).size()); },
                          input::KeyDown,
                          1,
                          5,
                          "",
                          1},
                      // The page's top line is the first byte past the new end.
                      ChangeCase{"CutAtThePagesTopThenDown",
                                 100,
                                 {input::KeyPgDn, input::KeyPgDn},
                                 CutAfterLine(38),
                                 input::KeyDown,
                                 21,
                                 38,
                                 "",
                                 1},
                      ChangeCase{"CutToNothingThenUp",
                                 100,
                                 {input::KeyPgDn},
                                 [](const std::string& path) { std::filesystem::resize_file(path, 0); },
                                 input::KeyUp,
                                 1,
                                 0,
                                 "",
                                 1},
                      ChangeCase{"GrownThenDown",
                                 5,
                                 {},
                                 [](const std::string& path) {
                                     std::ofstream(path, std::ios::binary | std::ios::app)
                                         << NumberedLines(40).substr(NumberedLines(5).size());
                                 },
                                 input::KeyDown,
                                 2,
                                 20,
                                 "",
                                 0}),
    testing_support::CaseName());

class Printing : public Viewer {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(printerDir.empty());
        // A printer that is connected: the file exists and takes every byte. It is not
        // named lpt1, which is the printer device itself in every folder on Windows.
        std::ofstream(printerDir + "/printout").flush();
        lpt1.Set((printerDir + "/printout").c_str());
        Viewer::SetUp();
    }
    std::string Printed() { return testing_support::BytesOf(printerDir + "/printout"); }
    testing_support::ScratchDirectory scratch{"vrshell-lpt"};
    std::string printerDir = scratch.Path.string();
    testing_support::EnvironmentSetting lpt1{"VRSHELL_LPT1"};
};

TEST_F(Printing, F5PrintsAndThePageShowsTheSameLinesAfterwards)
{
    Write(NumberedLines(100));
    QueueKey(input::KeyPgDn);
    QueueKey(input::KeyDown);
    ScreenRows before;
    Check([&] { before = RowsShown(); });
    QueueKey(input::KeyF5);
    Check([] { EXPECT_EQ(RowText(12, 31, 48), "Get printer ready."); });
    QueueKey(input::KeyEnter);
    Check([&] {
        EXPECT_TRUE(SameScreen(before, RowsShown()));
        EXPECT_NE(Printed().find("  line 100\r\n"), std::string::npos);
    });
    QueueKey(input::KeyEsc);
    View();
}

TEST_F(Printing, CancellingAtTheFirstQuestionKeepsThePage)
{
    Write(NumberedLines(100));
    QueueKey(input::KeyEnd);
    ScreenRows before;
    Check([&] { before = RowsShown(); });
    QueueClick(48, 25);  // "F5"
    QueueKey(input::KeyEsc);
    Check([&] { EXPECT_TRUE(SameScreen(before, RowsShown())); });
    QueueKey(input::KeyEsc);
    View();
    EXPECT_EQ(Printed(), "");
}

// Printing takes the file's size anew; a file cut below the page meanwhile leaves
// the page past the end, from where every command still works.
TEST_F(Printing, AFileCutBeforePrintingLeavesAWorkingViewer)
{
    Write(NumberedLines(100));
    const std::string path = file->Path;
    QueueKey(input::KeyPgDn);
    QueueKey(input::KeyPgDn);
    QueueAction([&] { std::filesystem::resize_file(path, 30); });
    QueueKey(input::KeyF5);
    QueueKey(input::KeyEnter);
    Check([] { EXPECT_TRUE(EndMarkerShown()); });
    for (uint16_t key : {input::KeyUp, input::KeyPgUp, input::KeyEnd, input::KeyHome}) QueueKey(key);
    Check([] { EXPECT_EQ(PageLines(), NumberedPage(1, 4)); });
    QueueKey(input::KeyEsc);
    View();
}

// The file's own lines in a printout, without the margin: page headers and the title
// are centred, and begin with more than the margin's two spaces.
std::vector<std::string> TextLinesOf(const std::string& printout)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < printout.size()) {
        size_t end = printout.find("\r\n", at);
        if (end == std::string::npos) end = printout.size();
        std::string line = printout.substr(at, end - at);
        if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ') lines.push_back(line.substr(2));
        at = end + 2;
    }
    return lines;
}

std::vector<std::string> NumberedLineList(int count, const std::string& tail)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i) + tail);
    return lines;
}

// The viewer holds the first bytes of the file it opened; a file moved over its name
// meanwhile is printed whole, and the viewer goes on showing the file it has open.
TEST_F(Printing, AFileReplacedUnderItsNameIsPrintedAsTheNewFile)
{
    Write(NumberedLines(5000));
    const std::string path = file->Path;
    QueueKey(input::KeyPgDn);
    ScreenRows before;
    Check([&] { before = RowsShown(); });
    QueueAction([&] {
        std::ofstream(path + ".new", std::ios::binary) << NumberedLines(300, " replaced");
        std::filesystem::rename(path + ".new", path);
    });
    QueueKey(input::KeyF5);
    QueueKey(input::KeyEnter);
    Check([&] { EXPECT_TRUE(SameScreen(before, RowsShown())); });
    QueueKey(input::KeyEnd);
    Check([] { EXPECT_EQ(PageLines(), NumberedPage(4983, 5000)); });
    QueueKey(input::KeyEsc);
    View();
    EXPECT_EQ(TextLinesOf(Printed()), NumberedLineList(300, " replaced"));
    EXPECT_TRUE(Printed().ends_with("line 300 replaced\r\n\f"));
}

// The printer is a FIFO whose reader cuts the file to nothing once the first line has
// come through. The pipe holds only so much, so the shell has read at most a few
// buffers by then: it prints what it had read, in order, and ends the printout there.
TEST_F(Printing, AFileCutWhilePrintingIsPrintedAsFarAsItsBytesWereRead)
{
    const int lines = 100000;  // about 1.2 MB
    const std::string fifo = printerDir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, 0);
    // Holds the FIFO open for writing, so that the reader meets its end only once the
    // shell's end is closed as well.
    const int holder = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(holder, 0);
    lpt1.Set(fifo.c_str());
    testing_support::StartWithViewerBackdrop();
    Write(NumberedLines(lines));
    const std::string path = file->Path;

    std::string printed;
    std::thread slowReader([&] {
        char piece[4096];
        bool cut = false;
        for (;;) {
            ssize_t n = read(reader, piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            printed.append(piece, static_cast<size_t>(n));
            if (!cut && printed.find("  line 1\r\n") != std::string::npos) cut = truncate(path.c_str(), 0) == 0;
        }
    });
    {
        // Also when the viewer fails, so that the reader meets the FIFO's end.
        struct Ending {
            int Holder;
            std::thread& Reader;
            ~Ending()
            {
                close(Holder);
                platform::PrinterOpen();  // closes the shell's end of the FIFO
                Reader.join();
            }
        } ending{holder, slowReader};
        QueueKey(input::KeyF5);
        QueueKey(input::KeyEnter);
        Check([] {
            EXPECT_EQ(PageLines(), NumberedPage(1, 0)) << "the viewer follows the cut";
            EXPECT_TRUE(EndMarkerShown());
        });
        QueueKey(input::KeyEsc);
        View();
    }
    close(reader);

    const std::vector<std::string> text = TextLinesOf(printed);
    ASSERT_FALSE(text.empty());
    EXPECT_LT(text.size(), static_cast<size_t>(lines / 4));
    for (size_t i = 0; i + 1 < text.size(); ++i) ASSERT_EQ(text[i], "line " + std::to_string(i + 1)) << i;
    EXPECT_TRUE(("line " + std::to_string(text.size())).starts_with(text.back()))
        << "the last line printed, " << text.back() << ", is the start of line " << text.size();
    EXPECT_TRUE(printed.ends_with("\r\n\f")) << "the printout ends as usual";
}

}  // namespace
