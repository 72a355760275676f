#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "input/events.h"
#include "input/mouse.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_file.h"
#include "tests/support/screen_rows.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/viewer_screen.h"
#include "viewer/line_format.h"
#include "viewer/page.h"
#include "viewer/text_buffer.h"
#include "viewer/viewer_window.h"

namespace {

using namespace platform::headless;
using testing_support::NumberedLines;
using testing_support::PrintTo;
using testing_support::RowLine;
using testing_support::RowsShown;
using testing_support::SameScreen;
using testing_support::ScratchFile;
using testing_support::ScreenRows;
using viewer::ViewerState;

constexpr int FirstTextRow = 4, LastTextRow = 22, TrackTop = 5, TrackBottom = 21, ScrollCol = 79;

int64_t PageBottom(const ViewerState& v) { return std::accumulate(v.RowBytes + 1, v.RowBytes + v.Height, v.TopPos); }

struct PageShot {
    int64_t TopPos, CurPos;
    std::vector<int16_t> RowBytes;
    std::vector<std::string> Rows;  // text area, columns 1-77
    std::vector<uint8_t> Attrs;     // column 2 of each text row

    bool operator==(const PageShot&) const = default;
};

PageShot Shoot(const ViewerState& v)
{
    PageShot shot{v.TopPos, v.CurPos, {v.RowBytes + 1, v.RowBytes + v.Height}, {}, {}};
    for (int row = FirstTextRow; row <= LastTextRow; ++row) {
        shot.Rows.push_back(RowText(row, 1, 77));
        shot.Attrs.push_back(AttrAt(row, 2));
    }
    return shot;
}

ViewerState LaunchersViewer()
{
    ViewerState v;
    v.Top = 3;
    v.Left = 1;
    v.Height = 20;
    v.Width = 80;
    return v;
}

// The launcher's viewer over a scratch file, with the console window on the text
// area as the viewer sets it.
class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartDrawing();
        viewer::InitViewer();
    }
    void TearDown() override { viewer::FreeTextBuffer(); }

    void Open(const std::string& bytes)
    {
        file = std::make_unique<ScratchFile>(bytes);
        testing_support::ReadThroughTextBuffer(*file);
        v.File = file->Handle;
        platform::SetWindow(1, 4, 77, 22);
        platform::TextColor(0);
        platform::TextBackground(7);
    }

    std::unique_ptr<ScratchFile> file;
    ViewerState v = LaunchersViewer();
};

TEST_F(Page, RedrawShowsOneLinePerRowAndTheScrollBar)
{
    Open(NumberedLines(40));
    viewer::RedrawPage(v);
    for (int r = 1; r <= 19; ++r) {
        std::string expected = " line " + std::to_string(r);
        EXPECT_EQ(RowText(FirstTextRow + r - 1, 1, 77), expected + std::string(77 - expected.size(), ' '));
        EXPECT_EQ(AttrAt(FirstTextRow + r - 1, 2), 0x70);
    }
    EXPECT_EQ(CharAt(4, 78), 0xDA);
    EXPECT_EQ(CharAt(4, 80), 0xBF);
    EXPECT_EQ(CharAt(22, 78), 0xC0);
    EXPECT_EQ(CharAt(22, 80), 0xD9);
    EXPECT_EQ(CharAt(12, 78), 0xB3);
    EXPECT_EQ(CharAt(12, 80), 0xB3);
    EXPECT_EQ(CharAt(4, ScrollCol), 0x1E);
    EXPECT_EQ(CharAt(22, ScrollCol), 0x1F);
    EXPECT_EQ(CharAt(TrackTop, ScrollCol), 0xB2);
    EXPECT_EQ(CharAt(TrackTop + 1, ScrollCol), ' ');
    for (int row = 4; row <= 22; ++row)
        for (int col = 78; col <= 80; ++col) ASSERT_EQ(AttrAt(row, col), 0x70) << row << "," << col;
    EXPECT_EQ(PageBottom(v), v.CurPos);
    EXPECT_EQ(v.TopPos, 0);
}

TEST_F(Page, RowsAreDrawnInTheirLinesColoursAndFullLinesReachTheFrame)
{
    Open("^Ifirst\n" + std::string(76, 'w') + "\nplain ^1red\n");
    viewer::RedrawPage(v);
    EXPECT_EQ(RowText(4, 1, 7), " first ");
    EXPECT_EQ(AttrAt(4, 2), 0x2F);
    EXPECT_EQ(RowText(5, 2, 77), std::string(76, 'w'));
    EXPECT_EQ(CharAt(5, 78), 0xB3);  // the row's closing space was drawn over by the frame
    EXPECT_EQ(RowText(6, 1, 11), " plain red ");
    EXPECT_EQ(AttrAt(6, 2), 0x74);
    // Rows past the end take the colour the last formatted line left.
    EXPECT_EQ(AttrAt(7, 2), 0x74);
}

TEST_F(Page, ScrollsKeepTheRowLengthsSummingToTheBottom)
{
    Open(NumberedLines(60) + "\tA tab\r\rtwo breaks\n\r" + std::string(200, 'x') + "\n");
    viewer::RedrawPage(v);
    ASSERT_EQ(PageBottom(v), v.CurPos);
    while (viewer::MoreBelow(v)) {
        viewer::ScrollDown(v);
        ASSERT_EQ(PageBottom(v), v.CurPos) << "down at " << v.TopPos;
    }
    while (v.TopPos > 0) {
        viewer::ScrollUp(v);
        ASSERT_FALSE(viewer::LineStartLost);
        ASSERT_EQ(PageBottom(v), v.CurPos) << "up at " << v.TopPos;
    }
    viewer::MeasurePage(v);
    EXPECT_EQ(PageBottom(v), v.CurPos);
}

struct ThumbCase {
    const char* Name;
    int64_t FileSize, TopPos, CurPos;
    int16_t LastRowBytes;
    int16_t ThumbRow;
};

class ThumbRows : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(ThumbRows, FollowThePagesMiddle)
{
    const ThumbCase& c = GetParam();
    ViewerState v = LaunchersViewer();
    viewer::TextFileSize = c.FileSize;
    v.TopPos = c.TopPos;
    v.CurPos = c.CurPos;
    v.RowBytes[19] = c.LastRowBytes;
    viewer::ComputeThumbRow(v);
    EXPECT_EQ(v.ThumbRow, c.ThumbRow);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ThumbRows,
    ::testing::Values(
        ThumbCase{"TextFits", 300, 0, 300, 0, 0}, ThumbCase{"Start", 3000, 0, 400, 20, 5},
        ThumbCase{"End", 3000, 2800, 3000, 0, 21}, ThumbCase{"LastLineOnTheBottomRow", 3000, 2800, 3000, 12, 20},
        ThumbCase{"Middle", 800, 200, 440, 20, 11}, ThumbCase{"HalfRoundsAwayFromZero", 640, 40, 160, 20, 8},
        ThumbCase{"JustAfterTheStart", 10000, 1, 100, 20, 6}, ThumbCase{"JustBeforeTheEnd", 1000, 990, 999, 1, 20},
        ThumbCase{"BeyondFourGiB", int64_t{6} << 30, int64_t{3} << 30, (int64_t{3} << 30) + 1000, 20, 13}),
    testing_support::CaseName());

TEST_F(Page, TextThatFitsShadesTheWholeTrack)
{
    Open(NumberedLines(5));
    viewer::RedrawPage(v);
    EXPECT_EQ(v.ThumbRow, 0);
    for (int row = TrackTop; row <= TrackBottom; ++row) EXPECT_EQ(CharAt(row, ScrollCol), 0xB2) << row;
    EXPECT_EQ(CharAt(4, ScrollCol), 0x1E);
    EXPECT_EQ(CharAt(22, ScrollCol), 0x1F);
}

TEST_F(Page, ScrollUpAtTheTopOnlyBeeps)
{
    Open(NumberedLines(40));
    viewer::RedrawPage(v);
    PageShot before = Shoot(v);
    ScreenRows screen = RowsShown();
    viewer::ScrollUp(v);
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(Shoot(v), before);
    EXPECT_TRUE(SameScreen(screen, RowsShown()));
}

TEST_F(Page, PageUpStopsAtTheStartThenBeeps)
{
    Open(NumberedLines(60));
    viewer::RedrawPage(v);
    PageShot first = Shoot(v);
    for (int i = 0; i < 5; ++i) viewer::ScrollDown(v);
    EXPECT_EQ(RowLine(4), "line 6");
    viewer::PageUp(v);
    EXPECT_EQ(BeepCount(), 0);
    EXPECT_EQ(Shoot(v), first);
    viewer::PageUp(v);
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(Shoot(v), first);
}

TEST_F(Page, PageUpFromFarBelowMovesOnePage)
{
    Open(NumberedLines(100));
    viewer::RedrawPage(v);
    for (int i = 0; i < 50; ++i) viewer::ScrollDown(v);
    viewer::PageUp(v);
    EXPECT_EQ(RowLine(4), "line 32");
    EXPECT_EQ(PageBottom(v), v.CurPos);
}

TEST_F(Page, ScrollingPastTheLastLineLeavesAnEmptyBottomRow)
{
    Open(NumberedLines(19));
    viewer::RedrawPage(v);
    EXPECT_EQ(RowLine(22), "line 19");
    EXPECT_TRUE(viewer::MoreBelow(v));
    viewer::ScrollDown(v);
    EXPECT_EQ(v.RowBytes[19], 0);
    EXPECT_FALSE(viewer::MoreBelow(v));
    EXPECT_EQ(RowLine(21), "line 19");
    EXPECT_EQ(RowText(22, 1, 77), std::string(77, ' '));
    EXPECT_EQ(AttrAt(22, 1), 0x70);
    EXPECT_EQ(v.ThumbRow, TrackBottom);
}

TEST_F(Page, ScrollDownMovesTheRowsAndDrawsOnlyTheNewBottomRow)
{
    Open(NumberedLines(40));
    viewer::RedrawPage(v);
    SetCell(4, 1, '#', 0x70);    // scrolled away
    SetCell(10, 40, '#', 0x70);  // moves up a row
    viewer::ScrollDown(v);
    EXPECT_EQ(CharAt(9, 40), '#');
    EXPECT_EQ(RowLine(22), "line 20");
    EXPECT_EQ(RowLine(4), "line 2");
    // The scroll bar lies outside the console window and is drawn again in place.
    EXPECT_EQ(CharAt(4, ScrollCol), 0x1E);
    EXPECT_EQ(CharAt(4, 78), 0xDA);
}

// The launcher's geometry with the console window over the text area; a drag
// starts when the button goes down on the thumb.
class Drag : public Page {
protected:
    void Press(int row)
    {
        platform::MouseDriver.Buttons = 1;
        platform::MouseDriver.X = (ScrollCol - 1) * 8;
        platform::MouseDriver.Y = static_cast<int16_t>((row - 1) * 8);
        input::UpdateMousePos();
    }
};

TEST_F(Drag, ATinyFileMovesLineByLine)
{
    // 59 bytes: 29 lines of one letter and a last letter without a break.
    std::string text;
    for (int i = 0; i < 29; ++i) text += std::string(1, static_cast<char>('a' + i % 26)) + "\n";
    text += "z";
    ASSERT_EQ(text.size(), 59u);
    Open(text);
    viewer::RedrawPage(v);
    Press(v.ThumbRow);
    std::vector<int64_t> tops;
    for (int row = TrackTop + 1; row <= TrackBottom; ++row) {
        QueueMouse(1, ScrollCol, row);
        QueueAction([&] { tops.push_back(v.TopPos); });
    }
    QueueMouse(0, ScrollCol, TrackBottom);
    viewer::DragThumb(v);
    // Each row the mouse reaches moves the page until the thumb is there, one line
    // (two bytes) per step; the end comes with the last line on row 18.
    ASSERT_FALSE(tops.empty());
    EXPECT_EQ(tops.front(), 2);
    for (size_t i = 1; i < tops.size(); ++i) EXPECT_LE(tops[i] - tops[i - 1], 4) << "step " << i;
    EXPECT_EQ(v.TopPos, 24);
    EXPECT_FALSE(viewer::MoreBelow(v));
    EXPECT_EQ(RowText(21, 1, 3), " z ");
}

// Lines of ten bytes each, numbered.
std::string TenByteLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        text += std::string(8 - number.size(), '0') + number + "\r\n";
    }
    return text;
}

// A text whose page is no less than a sixtieth of it, dragged to the thumb rows.
struct LineDragCase {
    const char* Name;
    std::function<std::string()> Text;
    std::vector<int> Rows;
};

class LineByLineDrag : public Drag, public ::testing::WithParamInterface<LineDragCase> {};

// Where moving one line at a time first brings the thumb to the row, as the drag
// does while the page is no less than a sixtieth of the text.
void MoveLineByLineTo(ViewerState& v, int row)
{
    while (v.TopPos > 0 && v.ThumbRow > row) viewer::ScrollUp(v);
    while (viewer::MoreBelow(v) && v.ThumbRow < row) viewer::ScrollDown(v);
}

TEST_P(LineByLineDrag, StopsWhereOneLineAtATimeBringsTheThumb)
{
    const LineDragCase& c = GetParam();
    Open(c.Text());
    viewer::RedrawPage(v);
    std::vector<int64_t> expected;
    for (int row : c.Rows) {
        MoveLineByLineTo(v, row);
        expected.push_back(v.TopPos);
    }
    v.CurPos = 0;
    viewer::RedrawPage(v);
    Press(v.ThumbRow);
    std::vector<int64_t> tops;
    for (int row : c.Rows) {
        QueueMouse(1, ScrollCol, row);
        QueueAction([&] { tops.push_back(v.TopPos); });
    }
    QueueMouse(0, ScrollCol, c.Rows.back());
    viewer::DragThumb(v);
    EXPECT_EQ(tops, expected);
    EXPECT_EQ(v.TopPos, expected.back());
    EXPECT_EQ(PageBottom(v), v.CurPos);
}

INSTANTIATE_TEST_SUITE_P(Texts, LineByLineDrag,
                         ::testing::Values(
                             // About 9,900 bytes: a page of some 190 lies between a sixtieth and a thirtieth.
                             LineDragCase{"AThousandLines", [] { return NumberedLines(1000); }, {8, 13, 18, 13}},
                             // 11,400 bytes, whose sixtieth is the page's 190 bytes.
                             LineDragCase{"APageOfExactlyASixtieth", [] { return TenByteLines(1140); }, {13, 20, 6}}),
                         testing_support::CaseName());

TEST_F(Drag, TheTextIsDrawnOnceWhenTheButtonIsReleased)
{
    Open(NumberedLines(3000));
    viewer::RedrawPage(v);
    Press(TrackTop);
    QueueMouse(1, ScrollCol, 13);
    std::string rowsDuringDrag;
    int thumbDuringDrag = 0;
    QueueAction([&] {
        rowsDuringDrag = RowText(4, 1, 77);
        thumbDuringDrag = v.ThumbRow;
    });
    QueueMouse(0, ScrollCol, 13);
    input::LastKey = input::KeyEnter;
    input::LastZone = 10001;
    viewer::DragThumb(v);
    EXPECT_EQ(rowsDuringDrag, " line 1" + std::string(70, ' '));
    EXPECT_EQ(thumbDuringDrag, 13);
    EXPECT_EQ(CharAt(13, ScrollCol), 0xB2);
    // Jumps of a thirtieth of the file bring the page near its middle.
    EXPECT_GT(v.TopPos, file->Size * 4 / 10);
    EXPECT_LT(v.TopPos, file->Size * 6 / 10);
    EXPECT_NE(RowText(4, 1, 77), rowsDuringDrag);
    EXPECT_EQ(PageBottom(v), v.CurPos);
    EXPECT_EQ(input::LastKey, 0);
    EXPECT_EQ(input::LastZone, 0);
}

TEST_F(Drag, UpwardReturnsToTheStart)
{
    Open(NumberedLines(3000));
    viewer::RedrawPage(v);
    Press(TrackTop);
    QueueMouse(1, ScrollCol, TrackBottom);
    QueueMouse(1, ScrollCol, TrackTop);
    QueueMouse(0, ScrollCol, TrackTop);
    viewer::DragThumb(v);
    EXPECT_EQ(v.TopPos, 0);
    EXPECT_EQ(RowLine(4), "line 1");
    EXPECT_EQ(v.ThumbRow, TrackTop);
}

// 2400 bytes, so a jump is 80 bytes: from a page of blank lines under the last 4
// letters of a wrapped line of 80, it lands 19 letters into that line, whose display
// line from there ends after the page's first row, and the line before that end is
// the page's own first row again. The drag must still go on up.
TEST_F(Drag, UpwardPassesAWrappedLineInASmallFileOfBlankLines)
{
    constexpr int LongLine = 1000;
    std::string text = "top\n" + std::string(LongLine - 4, '\n') + std::string(80, 'a') + "\n";
    text += std::string(2400 - text.size(), '\n');
    Open(text);
    viewer::RedrawPage(v);
    while (v.TopPos < LongLine + 76) viewer::ScrollDown(v);
    ASSERT_EQ(v.TopPos, LongLine + 76);
    ASSERT_EQ(RowLine(4), "aaaa");
    Press(v.ThumbRow);
    QueueMouse(1, ScrollCol, TrackTop);
    QueueMouse(0, ScrollCol, TrackTop);
    viewer::DragThumb(v);
    EXPECT_EQ(QueuedInput(), 0u);
    EXPECT_EQ(v.TopPos, 0);
    EXPECT_EQ(RowLine(4), "top");
    EXPECT_EQ(v.ThumbRow, TrackTop);
    EXPECT_EQ(PageBottom(v), v.CurPos);
}

// Files of words, long lines, tabs, blank lines and every kind of break, within the
// backward scan's reach: every page met going up is the page met going down.
std::string GeneratedText(uint32_t seed)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const char* breaks[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string text;
    int lines = 200 + pick(800);
    for (int i = 0; i < lines; ++i) {
        int kind = pick(10);
        if (kind == 0) {
            text += std::string(static_cast<size_t>(80 + pick(120)), static_cast<char>('A' + pick(26)));
        } else if (kind == 1) {
            text += "\t" + std::string(static_cast<size_t>(pick(5)), '\t') + "tabbed\tcolumns\there";
        } else if (kind == 2) {
            text += (pick(2) ? "^I" : "^1") + std::string(" marked line");
        } else if (kind != 3) {
            int words = 1 + pick(40);
            for (int w = 0; w < words; ++w)
                text += std::string(static_cast<size_t>(1 + pick(12)), static_cast<char>('a' + pick(26))) + " ";
        }
        text += breaks[pick(4)];
    }
    return text;
}

class PageWalk : public Page, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(PageWalk, GoingUpMeetsThePagesOfGoingDown)
{
    Open(GeneratedText(GetParam()));
    viewer::RedrawPage(v);
    std::vector<PageShot> down = {Shoot(v)};
    while (viewer::MoreBelow(v)) {
        viewer::ScrollDown(v);
        down.push_back(Shoot(v));
    }
    ASSERT_GT(down.size(), 100u);
    for (size_t i = down.size() - 1; i-- > 0;) {
        viewer::ScrollUp(v);
        ASSERT_FALSE(viewer::LineStartLost);
        ASSERT_EQ(Shoot(v), down[i]) << "page " << i << " of " << down.size();
    }
    EXPECT_EQ(v.TopPos, 0);
    EXPECT_EQ(BeepCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PageWalk, ::testing::Values(1u, 2u, 3u, 42u, 2024u),
                         [](const ::testing::TestParamInfo<uint32_t>& test) {
                             return "Seed" + std::to_string(test.param);
                         });

TEST_F(Page, AFileWithoutLineBreaksPagesBothWays)
{
    std::string text;
    for (int i = 0; text.size() < 1'000'000; ++i) text += "word" + std::to_string(i % 1000) + " ";
    Open(text);
    viewer::RedrawPage(v);
    for (int i = 0; i < 2000; ++i) viewer::ScrollDown(v);
    int64_t deep = v.TopPos;
    EXPECT_GT(deep, 2000 * 60);
    viewer::PageUp(v);
    if (viewer::LineStartLost) viewer::RedrawFromTop(v);
    EXPECT_LT(v.TopPos, deep);
    EXPECT_GT(v.TopPos, deep - 19 * 80);
    EXPECT_EQ(PageBottom(v), v.CurPos);
    EXPECT_EQ(BeepCount(), 0);
}

}  // namespace
