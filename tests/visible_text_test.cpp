// Text from outside as the shell writes it to a terminal: nothing in it may act as a
// control, and printable text stays readable as it came.

#include "platform/visible_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/named_case.h"

namespace {

using testing_support::PrintTo;

struct VisibleCase {
    const char* Name;
    std::string Text;
    std::string Shown;
};

class VisibleText : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleText, ShowsControlsAndBrokenBytesAsHexAndKeepsTheRest)
{
    EXPECT_EQ(platform::VisibleText(GetParam().Text), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VisibleText,
    ::testing::Values(VisibleCase{"PlainText", "queue \"lp0\" is ready (100%)", "queue \"lp0\" is ready (100%)"},
                      VisibleCase{"WindowsPathKeepsItsBackslashes", "C:\\Print\\out.prn", "C:\\Print\\out.prn"},
                      VisibleCase{"Utf8Text", "Drucker Z\xC3\xBCrich \xE2\x9C\x93 \xF0\x9F\x96\xA8",
                                  "Drucker Z\xC3\xBCrich \xE2\x9C\x93 \xF0\x9F\x96\xA8"},
                      VisibleCase{"NoBreakSpaceAfterTheC1Controls", "a\xC2\xA0z", "a\xC2\xA0z"},
                      VisibleCase{"ScreenClearAndTitle", "\x1b[2J\x1b]0;PWNED\x07", "\\x1b[2J\\x1b]0;PWNED\\x07"},
                      VisibleCase{"ClipboardWrite", "\x1b]52;c;cm0gLXJmIH4=\x1b\\", "\\x1b]52;c;cm0gLXJmIH4=\\x1b\\"},
                      VisibleCase{"LineBreaksTabsAndNul", std::string("a\r\nb\tc\0d", 8), "a\\x0d\\x0ab\\x09c\\x00d"},
                      VisibleCase{"Delete", "a\x7fz", "a\\x7fz"},
                      VisibleCase{"C1ControlsAsUtf8", "\xC2\x9Bm\xC2\x85\xC2\x9C", "\\xc2\\x9bm\\xc2\\x85\\xc2\\x9c"},
                      VisibleCase{"C1ControlsAsSingleBytes", "\x9Bm\x85", "\\x9bm\\x85"},
                      VisibleCase{"OverlongEscape", "\xC0\x9Bm\xE0\x80\x9B", "\\xc0\\x9bm\\xe0\\x80\\x9b"},
                      VisibleCase{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
                      VisibleCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      VisibleCase{"LeadByteWithoutItsContinuation", "\xC3(\xE2\x82", "\\xc3(\\xe2\\x82"},
                      VisibleCase{"LoneContinuationAndInvalidBytes", "\x80\xBF\xF8\xFF", "\\x80\\xbf\\xf8\\xff"}),
    testing_support::CaseName());

// The failure line of memory running out is made in a buffer of its own: what does
// not fit whole is left out, so no escape is ever cut in two.
TEST(AppendVisible, WritesOnlyWholeFormsIntoTheRoomThereIs)
{
    char out[8] = "ab";
    EXPECT_EQ(platform::AppendVisible("cd\x1b[2J", out, 2, 5), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(platform::AppendVisible("\x1b", out, 4, 8), 8u);
    EXPECT_EQ(std::string(out, 8), "abcd\\x1b");
}

}  // namespace
