/*
 * Checks how the bytes of a file become display lines of a given width, stepping forward with
 * FormatLine and back with PreviousLine and FindLineStart. A test writes a scratch file, opens it
 * through the text buffer and then formats at positions in the file. The end of the text, the
 * buffer, the attribute of the last line and the mark for a lost line start are globals, so a file
 * has to be set up before the first line is formatted and LineAttr read before the next one. The
 * lines found going forward are the measure for those found going back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/headless/headless_host.h"
#include "screen/colors.h"
#include "tests/support/scratch_file.h"
#include "viewer/line_format.h"
#include "viewer/text_buffer.h"

namespace {

using namespace viewer;
using testing_support::ReadThroughTextBuffer;
using testing_support::ScratchFile;

constexpr uint8_t Plain = 0x70, Highlighted = 0x2F, Alert = 0x74;

// One display line: the file position of its first byte, its text without markers, and its
// attribute.
struct Shown {
    int64_t Start;
    std::string Text;
    uint8_t Attr;
};

// The display lines of the whole file, as stepping forward from its start gives them.
std::vector<Shown> FormatAll(platform::FileHandle file, int16_t width)
{
    std::vector<Shown> lines;
    int64_t pos = 0;
    DisplayLine line;
    while (pos < TextFileSize) {
        int64_t start = pos;
        FormatLine(file, pos, line, true, width);
        // LineAttr belongs to the line just formatted, so it is copied before the next call
        // changes it.
        lines.push_back({start, line.Str(), LineAttr});
        // A call that does not move forward would repeat for ever, so the loop gives up here and
        // the check on the final position fails too.
        if (pos <= start) {
            ADD_FAILURE() << "no progress at " << start;
            break;
        }
    }
    EXPECT_EQ(pos, TextFileSize);
    return lines;
}

class LineFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Boot();
        screen::InitColors();
        // A global that the search for a line start can set; cleared so that a test does not see
        // the result of an earlier one.
        LineStartLost = false;
    }
    void TearDown() override { FreeTextBuffer(); }
};

struct FormatCase {
    const char* Name;
    std::string Bytes;
    int16_t Width;
    std::vector<std::string> Lines;
    std::vector<uint8_t> Attrs;  // empty: every line plain
};

// Each name gives the letter and how often it is repeated, which makes the column of the space in
// a case easy to read.
const std::string A30(30, 'a'), A38(38, 'a'), A39(39, 'a'), A50(50, 'a'), A60(60, 'a'), A75(75, 'a'), A76(76, 'a'),
    A79(79, 'a');
const std::string B15(15, 'b'), B23(23, 'b'), B37(37, 'b'), B40(40, 'b'), B45(45, 'b'), B60(60, 'b');

TEST_F(LineFormatTest, FormatsEachCaseIntoItsDisplayLines)
{
    const FormatCase cases[] = {
        {"space past the middle: cut after it", A50 + " " + B40, 76, {A50 + " ", B40}, {}},
        {"space before the middle: cut mid-word", A30 + " " + B60, 76, {A30 + " " + B45, B15}, {}},
        // Half of 76 is 38: a space after 38 characters still counts as the first half.
        {"space at the middle: cut mid-word", A38 + " " + B60, 76, {A38 + " " + B37, B23}, {}},
        {"space just past the middle: cut after it", A39 + " " + B60, 76, {A39 + " ", B60}, {}},
        {"no space: cut at the width", std::string(100, 'x'), 76, {std::string(76, 'x'), std::string(24, 'x')}, {}},
        {"full line takes its CR LF", A76 + "\r\nnext", 76, {A76, "next"}, {}},
        {"full line takes its LF", A76 + "\nnext", 76, {A76, "next"}, {}},
        {"CR LF", "abc\r\ndef", 76, {"abc", "def"}, {}},
        {"LF", "abc\ndef", 76, {"abc", "def"}, {}},
        {"CR", "abc\rdef", 76, {"abc", "def"}, {}},
        {"LF CR is two breaks", "abc\n\rdef", 76, {"abc", "", "def"}, {}},
        {"CR CR LF", "abc\r\r\ndef", 76, {"abc", "", "def"}, {}},
        {"break at the end", "abc\r\n", 76, {"abc"}, {}},
        {"blank lines", "\n\r\n\nabc", 76, {"", "", "", "abc"}, {}},
        {"tab at 0", "\tx", 76, {std::string(9, ' ') + "x"}, {}},
        {"tab at 3", "abc\tx", 76, {"abc" + std::string(6, ' ') + "x"}, {}},
        {"tab at 9", "123456789\tx", 76, {"123456789" + std::string(8, ' ') + "x"}, {}},
        {"tab at 79 of 80", A79 + "\tx", 80, {A79 + " ", "x"}, {}},
        {"tab past the width up to 80", A75 + "\tx", 76, {A75 + "     ", "x"}, {}},
        {"leading ^I", "^Iword\nplain", 76, {"word", "plain"}, {Highlighted, Plain}},
        {"^1 in the middle", "some ^1text", 76, {"some text"}, {Alert}},
        {"both markers", "^Ia ^1b", 76, {"a b"}, {Alert}},
        {"only the first of each", "^I^Ix^1^1", 76, {"^Ix^1"}, {Alert}},
        {"lower-case i", "x^iy", 76, {"x^iy"}, {Plain}},
        {"marker counts toward the width",
         "^I" + std::string(76, 'y'),
         76,
         {std::string(74, 'y'), "yy"},
         {Highlighted, Plain}},
        {"last line without a break", "abc\ndef", 76, {"abc", "def"}, {}},
        {"control and high bytes are copied", "\x0c\x1a\x80\xff\x01", 76, {"\x0c\x1a\x80\xff\x01"}, {}},
        {"width + 1 ending with the file", A60 + " " + B15 + "z", 76, {A60 + " " + B15, "z"}, {}},
        {"width + 2 wraps at the space", A60 + " " + B15 + "zz", 76, {A60 + " ", B15 + "zz"}, {}},
        {"width + 1 before a break", A60 + " " + B15 + "z\n", 76, {A60 + " ", B15 + "z"}, {}},
        {"width 1", "ab\ncd", 1, {"a", "b", "c", "d"}, {}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The buffer still holds bytes of the previous case's file and must go before the next
        // file is read.
        FreeTextBuffer();
        ScratchFile file(c.Bytes);
        ReadThroughTextBuffer(file);
        std::vector<Shown> lines = FormatAll(file.Handle, c.Width);
        std::vector<std::string> texts;
        std::vector<uint8_t> attrs;
        for (const Shown& s : lines) {
            texts.push_back(s.Text);
            attrs.push_back(s.Attr);
        }
        EXPECT_EQ(texts, c.Lines);
        // An empty Attrs stands for as many plain lines as the case expects.
        EXPECT_EQ(attrs, c.Attrs.empty() ? std::vector<uint8_t>(c.Lines.size(), Plain) : c.Attrs);
    }
}

TEST_F(LineFormatTest, WithoutAdvanceThePositionStaysAndAtTheEndTheLineIsEmpty)
{
    ScratchFile file("first ^1line\nsecond");
    ReadThroughTextBuffer(file);
    int64_t pos = 0;
    DisplayLine line;
    // Without advance the line and its attribute are still produced; the position alone is left as
    // it was.
    FormatLine(file.Handle, pos, line, false, 76);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(line, std::string_view("first line"));
    EXPECT_EQ(LineAttr, Alert);

    pos = TextFileSize;
    FormatLine(file.Handle, pos, line, true, 76);
    EXPECT_EQ(pos, TextFileSize);
    EXPECT_TRUE(line.empty());
    // The attribute of the line before must not linger: at the end of the text it goes back from
    // Alert to Plain.
    EXPECT_EQ(LineAttr, Plain);
}

TEST_F(LineFormatTest, FindLineStartGoesBackToASourceLineHoldingPrintableText)
{
    const std::string text = "first\r\n\r\n\r\nfourth\n\t\t\n\x01\x80\xff\nlast";
    ScratchFile file(text);
    ReadThroughTextBuffer(file);
    const int64_t fourth = static_cast<int64_t>(text.find("fourth"));
    const int64_t last = static_cast<int64_t>(text.find("last"));
    struct Case {
        int64_t From, Start;
    };
    // From a line's first byte the search goes on to the text line before it, from anywhere else
    // in the line it stops at that line's own start. So fourth leads to 0, but fourth + 3 leads to
    // fourth. At position 0 it stays.
    const Case cases[] = {
        {fourth, 0},           // over the break and two blank lines to "first"
        {fourth + 3, fourth},  // from inside a line: its own start
        {fourth + 6, fourth},  // from its line break
        {last, fourth},        // over lines of tabs, control and high bytes
        {last + 2, last},     {TextFileSize, last}, {3, 0}, {0, 0},
    };
    for (const Case& c : cases) {
        int64_t pos = c.From;
        FindLineStart(file.Handle, pos, 75);
        EXPECT_EQ(pos, c.Start) << "from " << c.From;
    }
    EXPECT_FALSE(LineStartLost);
}

TEST_F(LineFormatTest, FindLineStartGivesUpAtItsLimit)
{
    // With no break in 1200 bytes the true start is 0. The search from 1000 stops after 709 bytes,
    // at 291, and LineStartLost tells the caller that this is not a real line start.
    ScratchFile file(std::string(1200, 'w'));
    ReadThroughTextBuffer(file);
    int64_t pos = 1000;
    FindLineStart(file.Handle, pos, 75);
    EXPECT_EQ(pos, 291);
    EXPECT_TRUE(LineStartLost);
}

TEST_F(LineFormatTest, PreviousLineAtTheStartStaysAtTheStart)
{
    ScratchFile file("^Ifirst\nsecond");
    ReadThroughTextBuffer(file);
    int64_t pos = 0;
    DisplayLine line;
    // At the start of the file the first line is formatted again, so an unchanged position is the
    // sign that there is nothing before it.
    PreviousLine(file.Handle, pos, line, 76);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(line, std::string_view("first"));
    EXPECT_EQ(LineAttr, Highlighted);
}

TEST_F(LineFormatTest, PreviousLineStepsBackInsideAWrappedSourceLine)
{
    // The five lines start at 0, 6, 57, 98 and 174. Only the one at 6 follows a line break; the
    // later starts come from the wrapping rules, so stepping back has to arrive at the same cuts
    // as stepping forward.
    ScratchFile file("intro\n" + A50 + " " + B40 + " " + std::string(80, 'c'));
    ReadThroughTextBuffer(file);
    std::vector<Shown> lines = FormatAll(file.Handle, 76);
    ASSERT_EQ(lines.size(), 5u);
    for (size_t n = lines.size() - 1; n > 0; --n) {
        int64_t pos = lines[n].Start;
        DisplayLine line;
        PreviousLine(file.Handle, pos, line, 76);
        EXPECT_EQ(pos, lines[n - 1].Start);
        EXPECT_EQ(line.Str(), lines[n - 1].Text);
    }
}

// Random text of every kind the formatter meets, with source lines kept below the
// backward scan's limit.
std::string GeneratedText(uint32_t seed)
{
    // The seed fixes the sequence of numbers, so a seed named in a failure can be run again.
    std::mt19937 random(seed);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const char* const breaks[] = {"\r\n", "\n", "\r", "\n\r"};
    std::string text;
    int lines = 40 + below(60);
    for (int n = 0; n < lines; ++n) {
        std::string line;
        // About one line in five is left empty on purpose of the first test alone, which gives the
        // backward search blank lines to pass over.
        int pieces = below(5) == 0 ? 0 : below(40);
        // The length is checked before a piece is added and the longest piece is 179 bytes, so a
        // line ends at 678 bytes at most. That is less than the 709 bytes the backward search
        // covered in the test of its limit.
        for (int k = 0; k < pieces && line.size() < 500; ++k) {
            switch (below(10)) {
            case 0: line += '\t'; break;
            // The range 1 to 31 includes tab, LF and CR, so a line can also be broken in its
            // middle; a zero byte never occurs.
            case 1: line += static_cast<char>(1 + below(31)); break;
            case 2: line += static_cast<char>(0x80 + below(128)); break;
            case 3:
                line += std::string(static_cast<size_t>(60 + below(120)), static_cast<char>('a' + below(26)));
                break;
            case 4: line += below(2) == 0 ? "^I" : "^1"; break;
            default: line += std::string(static_cast<size_t>(1 + below(12)), static_cast<char>('a' + below(26))) + ' ';
            }
        }
        text += line;
        // The last line goes without a break about half the time, so both kinds of file end are
        // met.
        if (n + 1 < lines || below(2) == 0) text += breaks[below(4)];
    }
    return text;
}

// The smallest buffer the sizing rule gives, so that the window moves within lines.
void UseSmallestBuffer()
{
    FreeTextBuffer();
    // BufferSize has to match the allocation, and EmptyWindow marks the new buffer as holding
    // nothing, so the next access reads from the file.
    BufferSize = 256;
    TextBuffer = new uint8_t[256]();
    WindowStart = EmptyWindow;
}

std::vector<Shown> StepBackFromTheEnd(platform::FileHandle file, int16_t width)
{
    std::vector<Shown> lines;
    int64_t pos = TextFileSize;
    DisplayLine line;
    while (pos > 0) {
        int64_t before = pos;
        PreviousLine(file, pos, line, width);
        // Inserting at the front turns the lines found backward into file order, ready to be
        // compared with the forward list.
        lines.insert(lines.begin(), {pos, line.Str(), LineAttr});
        if (pos >= before) {
            ADD_FAILURE() << "no step back from " << before;
            break;
        }
    }
    return lines;
}

void ExpectSameLines(const std::vector<Shown>& actual, const std::vector<Shown>& expected)
{
    // A failed ASSERT leaves only this helper. The size check has to come first, as the loop
    // indexes both lists by the length of one.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        ASSERT_EQ(actual[n].Start, expected[n].Start) << "line " << n;
        ASSERT_EQ(actual[n].Text, expected[n].Text) << "line " << n;
        ASSERT_EQ(actual[n].Attr, expected[n].Attr) << "line " << n;
    }
}

TEST_F(LineFormatTest, SteppingBackGivesTheLineStartsOfSteppingForward)
{
    for (uint32_t seed : {1u, 2u, 3u, 17u, 42u, 99u, 1234u, 65521u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        FreeTextBuffer();
        ScratchFile file(GeneratedText(seed));
        ReadThroughTextBuffer(file);
        std::vector<Shown> forward = FormatAll(file.Handle, 76);
        ExpectSameLines(StepBackFromTheEnd(file.Handle, 76), forward);

        // A window that moves within lines must not change a single line.
        UseSmallestBuffer();
        ExpectSameLines(FormatAll(file.Handle, 76), forward);
        ExpectSameLines(StepBackFromTheEnd(file.Handle, 76), forward);
        // A lost line start would mean that the generated text went beyond the search limit and
        // the comparison no longer tested what it should.
        ASSERT_FALSE(LineStartLost);
    }
}

// The file shrinks on disk while it is shown: reads deliver nothing, positions up to
// the size measured before stay inside the buffer.
TEST_F(LineFormatTest, FileThatShrinksWhileShownIsReadInsideTheBuffer)
{
    ScratchFile file(std::string(70000, 'q') + "\nend");
    ReadThroughTextBuffer(file);
    // TextFileSize keeps the 70004 bytes measured at opening while the file now ends at 1000. What
    // the lines contain is left open; the checks are that FormatLine never moves back and
    // PreviousLine never moves forward.
    ASSERT_EQ(truncate(file.Path.c_str(), 1000), 0);
    DisplayLine line;
    for (int64_t from : {int64_t{0}, int64_t{40000}, int64_t{69990}, TextFileSize}) {
        int64_t pos = from;
        FormatLine(file.Handle, pos, line, true, 76);
        EXPECT_GE(pos, from);
        pos = from;
        PreviousLine(file.Handle, pos, line, 76);
        EXPECT_LE(pos, from);
    }
}

// The end of the text moved below positions the caller still holds.
TEST_F(LineFormatTest, PositionsPastTheEndOfTheTextStepBackFromTheEnd)
{
    ScratchFile file("one\ntwo\n" + std::string(60000, 'z'));
    ReadThroughTextBuffer(file);
    int64_t pos = 50000;
    DisplayLine line;
    FormatLine(file.Handle, pos, line, true, 76);
    // The text now ends right after "two\n", while the buffer has already served bytes near 50000.
    // Formatting there must give an empty line and leave the position alone; stepping back must
    // start from the new end and find "two" at 4.
    TextFileSize = 8;

    pos = 50000;
    FormatLine(file.Handle, pos, line, true, 76);
    EXPECT_EQ(pos, 50000);
    EXPECT_TRUE(line.empty());
    PreviousLine(file.Handle, pos, line, 76);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(line, std::string_view("two"));
    pos = 50000;
    FindLineStart(file.Handle, pos, 75);
    EXPECT_EQ(pos, 4);
}

TEST_F(LineFormatTest, FileOverTwoGibibytesIsFormattedAtItsEnd)
{
    ScratchFile file("");
    // The text starts just beyond what a signed 32-bit position can hold. Its leading CR LF closes
    // the stretch of zeros before it, so "first line" begins a source line and can be found again
    // going back.
    const int64_t textAt = (int64_t{1} << 31) + 3;
    const std::string text = "\r\nfirst line\r\nsecond ^1line\r\n";
    int fd = open(file.Path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    bool sparse =
        ftruncate(fd, textAt) == 0 && pwrite(fd, text.data(), text.size(), textAt) == static_cast<ssize_t>(text.size());
    close(fd);
    // Whether such a file can be made depends on the file system, so a refusal skips the test and
    // does not fail it.
    if (!sparse) GTEST_SKIP() << "the file system refuses a sparse file over 2 GiB";
    int64_t size = 0;
    ASSERT_EQ(platform::FileSize(file.Handle, size), 0);
    ASSERT_EQ(size, textAt + static_cast<int64_t>(text.size()));
    // The end of the text is taken from this global, so it has to be the real size before the
    // first line is formatted.
    TextFileSize = size;
    AllocTextBuffer();

    // "first line" and its CR LF take 12 bytes.
    const int64_t first = textAt + 2, second = first + 12;
    int64_t pos = first;
    DisplayLine line;
    FormatLine(file.Handle, pos, line, true, 76);
    EXPECT_EQ(line, std::string_view("first line"));
    EXPECT_EQ(pos, second);
    FormatLine(file.Handle, pos, line, true, 76);
    EXPECT_EQ(line, std::string_view("second line"));
    EXPECT_EQ(LineAttr, Alert);
    // The last line takes its CR LF along, so the position ends on the file size and not two bytes
    // before it.
    EXPECT_EQ(pos, TextFileSize);

    pos = TextFileSize;
    PreviousLine(file.Handle, pos, line, 76);
    EXPECT_EQ(pos, second);
    EXPECT_EQ(line, std::string_view("second line"));
    PreviousLine(file.Handle, pos, line, 76);
    EXPECT_EQ(pos, first);
    EXPECT_EQ(line, std::string_view("first line"));
    EXPECT_FALSE(LineStartLost);
}

}  // namespace
