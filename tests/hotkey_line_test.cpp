/*
 * Checks how a text with key names between ~ markers becomes a centred screen row with those names
 * highlighted. The fixture fills the screen with a known cell, the test draws, and the row's
 * characters and attributes are read back as strings of 80 and compared with pictures built by
 * RowWith and KeysAt. One table of cases drives both the drawing and HotKeySpansOf, so the columns
 * a caller gets for clicking are held to the same picture as the highlight.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"
#include "tests/support/shell_fixture.h"
#include "windows/hotkey_line.h"

namespace {

using namespace platform::headless;
using testing_support::PrintTo;

constexpr uint8_t LineAttr = 0x0C, KeyAttr = 0x0E;

// The row's attributes as a picture: 'k' for HotKeyAttr, '.' for HotLineAttr, '?' else.
std::string AttrPicture(int row)
{
    // A cell that still has the fixture's attribute 0x71 comes out as '?', so a part of the row
    // that was not drawn cannot pass for plain text.
    std::string picture;
    for (int col = 1; col <= 80; ++col) {
        uint8_t attr = AttrAt(row, col);
        picture += attr == KeyAttr ? 'k' : attr == LineAttr ? '.' : '?';
    }
    return picture;
}

// Text starting at column first, spaces elsewhere.
std::string RowWith(const std::string& text, int first)
{
    std::string row(80, ' ');
    // Columns count from 1 and string positions from 0. Replacing as many characters as the text
    // has keeps the row at 80, provided the text fits from that column on.
    row.replace(first - 1, text.size(), text);
    return row;
}

// Columns first to last highlighted, the rest of the row plain.
std::string KeysAt(std::initializer_list<std::pair<int, int>> spans)
{
    std::string picture(80, '.');
    // Both ends of a span are included: {37, 38} replaces two characters from position 36.
    for (auto [first, last] : spans) picture.replace(first - 1, last - first + 1, last - first + 1, 'k');
    return picture;
}

class HotKeyLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartDrawing();
        // Neither the character nor the attribute is one the drawing tests expect, so a row that
        // the drawing must leave alone is still recognisable as 80 times 'x'.
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) SetCell(row, col, 'x', 0x71);
    }
};

struct LineCase {
    const char* Name;
    std::string Text;
    std::string Shown;
    int FirstCol;
    std::string Attrs;
};

class HotKeyLineLayout : public HotKeyLine, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HotKeyLineLayout, CentresTheTextAndHighlightsTheMarkedSpans)
{
    const LineCase& c = GetParam();
    // The text without markers starts at (80 - length) / 2 + 1, rounded down: "F1 Help" has 7
    // characters and starts in column 37.
    windows::DrawHotKeyLine(25, c.Text);
    EXPECT_EQ(RowText(25), RowWith(c.Shown, c.FirstCol));
    EXPECT_EQ(AttrPicture(25), c.Attrs);
    EXPECT_EQ(RowText(24), std::string(80, 'x'));
}

// What a caller puts its click zones on is exactly what the line highlights.
TEST_P(HotKeyLineLayout, KeySpansAreTheHighlightedColumns)
{
    const LineCase& c = GetParam();
    windows::HotKeySpans keys = windows::HotKeySpansOf(c.Text);
    std::string picture(80, '.');
    for (std::size_t i = 0; i < keys.Count; ++i) {
        const windows::HotKeySpan& key = keys.Span[i];
        // These two checks also keep the index into picture within its 80 characters. An empty
        // span has its last column before its first, so the loop below marks nothing for it.
        ASSERT_GE(key.FirstCol, 1);
        ASSERT_LE(key.LastCol, 80);
        for (int col = key.FirstCol; col <= key.LastCol; ++col) picture[col - 1] = 'k';
    }
    EXPECT_EQ(picture, c.Attrs);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HotKeyLineLayout,
    ::testing::Values(LineCase{"OneKey", "~F1~ Help", "F1 Help", 37, KeysAt({{37, 38}})},
                      LineCase{"NoMarkers", "Press a key", "Press a key", 35, KeysAt({})},
                      LineCase{"Empty", "", "", 1, KeysAt({})},
                      LineCase{"UnpairedMarkerReachesColumn79", "a~bc", "abc", 39, KeysAt({{40, 79}})},
                      LineCase{"AdjacentMarkersHighlightNothing", "~~x", "x", 40, KeysAt({})},
                      LineCase{"LongTextIsCutTo80", std::string(90, 'w'), std::string(80, 'w'), 1, KeysAt({})},
                      LineCase{"ViewerStatusText",
                               "~F1~ Help  ~\x18\x19~ Scroll  ~PgUp~, ~PgDn~ Page  ~F5~ Print  ~SPACE~ Return",
                               "F1 Help  \x18\x19 Scroll  PgUp, PgDn Page  F5 Print  SPACE Return", 11,
                               KeysAt({{11, 12}, {20, 21}, {31, 34}, {37, 40}, {48, 49}, {58, 62}})}),
    testing_support::CaseName());

TEST_F(HotKeyLine, MarkedSpansBeyondTheRowStayOnIt)
{
    // 85 characters once the markers are gone; the last span starts past column 80.
    std::string text = std::string(70, 'a') + "~bbbbbbbbbb~" + "ccc~dd~";
    // Row 24 is used here because text running over its end would show up in row 25, which is
    // checked last.
    windows::DrawHotKeyLine(24, text);
    EXPECT_EQ(RowText(24), std::string(70, 'a') + std::string(10, 'b'));
    EXPECT_EQ(AttrPicture(24), KeysAt({{71, 80}}));
    EXPECT_EQ(RowText(25), std::string(80, 'x'));
}

TEST(HotKeySpans, ComeInTheOrderOfTheTextAndAnEmptyNameStaysInItsPlace)
{
    // The markers pair up as "A", an empty name and "BC". The empty one still takes Span[1], with
    // LastCol below FirstCol, so the index of a span matches the index of its name in the text.
    windows::HotKeySpans keys = windows::HotKeySpansOf("~A~~~ ~BC~");
    ASSERT_EQ(keys.Count, 3u);
    // "A BC" from column 39.
    EXPECT_EQ(keys.Span[0].FirstCol, 39);
    EXPECT_EQ(keys.Span[0].LastCol, 39);
    EXPECT_LT(keys.Span[1].LastCol, keys.Span[1].FirstCol);
    EXPECT_EQ(keys.Span[2].FirstCol, 41);
    EXPECT_EQ(keys.Span[2].LastCol, 42);
}

TEST_F(HotKeyLine, MarkersPastTheTwentiethAreRemovedButNotHighlighted)
{
    std::string text;
    // The first 20 markers make ten pairs, in columns 29 to 47. The last two k, in columns 49 and
    // 51, lose their markers as well but stay plain.
    for (int i = 0; i < 12; ++i) text += "~k~-";  // 24 markers
    windows::DrawHotKeyLine(25, text);
    std::string shown;
    for (int i = 0; i < 12; ++i) shown += "k-";
    EXPECT_EQ(RowText(25), RowWith(shown, 29));
    EXPECT_EQ(
        AttrPicture(25),
        KeysAt({{29, 29}, {31, 31}, {33, 33}, {35, 35}, {37, 37}, {39, 39}, {41, 41}, {43, 43}, {45, 45}, {47, 47}}));
}

TEST_F(HotKeyLine, TheStatusLineIsTheBottomRowAndTheCallersTextStays)
{
    std::string text = "~Esc~ Leave";
    windows::DrawStatusLine(text);
    EXPECT_EQ(text, "~Esc~ Leave");
    EXPECT_EQ(RowText(25), RowWith("Esc Leave", 36));
    EXPECT_EQ(AttrPicture(25), KeysAt({{36, 38}}));
    EXPECT_EQ(RowText(24), std::string(80, 'x'));
}

}  // namespace
