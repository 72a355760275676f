/*
 * Checks the viewer's help panel: what it draws, and which inputs close it without leaving the
 * viewer. Input and checks are queued in advance and used in order once View runs the viewer, so a
 * check sees the screen as the input before it left it. SetUp queues the way to the open panel,
 * and each test adds its checks, the closing input and a last Esc before it calls View.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "input/events.h"
#include "platform/headless/headless_host.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_file.h"
#include "tests/support/screen_rows.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/viewer_screen.h"
#include "viewer/viewer_window.h"
#include "windows/panels.h"

namespace {

using namespace platform::headless;
using testing_support::InputCase;
using testing_support::NumberedLines;
using testing_support::RowsShown;
using testing_support::SameScreen;
using testing_support::ScratchFile;
using testing_support::ScreenRows;

// The launcher's viewer on a page below its start, with the help panel open.
class Help : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartWithViewerBackdrop();
        file = std::make_unique<ScratchFile>(NumberedLines(80, " of the text to read"));
        QueueKey(input::KeyPgDn);
        QueueKey(input::KeyDown);
        QueueAction([this] {
            page = RowsShown(3, 23);
            hotKeyLine = RowsShown(25, 25);
            row24 = RowText(24);
        });
        QueueKey(input::KeyF1);
    }

    void View()
    {
        viewer::ViewFile(3, 1, 20, 80, file->Path, "Quick Reference", "Return", "when done reading");
        // Input left over means that a key meant for the panel ended the viewer, and that the
        // checks queued behind it never ran.
        EXPECT_EQ(QueuedInput(), 0u) << "the viewer left before all input was used";
    }

    std::unique_ptr<ScratchFile> file;
    ScreenRows page, hotKeyLine;
    std::string row24;
};

TEST_F(Help, ListsTheCommandsOnARaisedPanel)
{
    QueueAction([] {
        EXPECT_EQ(RowText(5, 15, 48), "Available commands in text viewer:");
        EXPECT_EQ(AttrAt(5, 15), 0x74);
        // The last line ends with the words View passes as the final argument of ViewFile.
        const char* lines[] = {" Arrows move through file",
                               " PgUp and PgDn  page through text",
                               " Enter pages down, or exits if last page",
                               " F1 gives you this help screen",
                               " F5 prints out the text being viewed",
                               " Space, F10 or ESC when done reading"};
        for (int i = 0; i < 6; ++i) {
            std::string line = lines[i];
            // The last column is inclusive: the first line has 25 characters and fills columns 10
            // to 34.
            EXPECT_EQ(RowText(7 + i, 10, 9 + static_cast<int>(line.size())), line);
            EXPECT_EQ(AttrAt(7 + i, 10), 0x70);
        }
        EXPECT_EQ(RowText(15, 16, 47), "Press ENTER to return to viewer.");
        EXPECT_EQ(AttrAt(15, 16), 0x74);
        // The panel's raised edges and face, rows 4-16 and columns 8-52.
        EXPECT_EQ(CharAt(4, 8), 0xDE);
        EXPECT_EQ(CharAt(16, 52), 0xDD);
        EXPECT_EQ(CharAt(4, 30), 0xDF);
        EXPECT_EQ(CharAt(16, 30), 0xDC);
        // Columns 9 to 51 are the 43 cells between the two edges.
        EXPECT_EQ(RowText(14, 9, 51), std::string(43, ' '));
        EXPECT_EQ(AttrAt(14, 9), 0x70);
        // Its shade, and the hot-key line switched off with row 24.
        EXPECT_EQ(AttrAt(17, 30), 0x08);
        // The shade reaches column 54, two past the panel's edge; column 55 still has the page's
        // attribute.
        EXPECT_EQ(AttrAt(10, 54), 0x08);
        EXPECT_EQ(AttrAt(10, 55), 0x70);
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(AttrAt(24, col), 0x08) << col;
            EXPECT_EQ(AttrAt(25, col), 0x08) << col;
        }
        // Only the attributes change; the text of the hot-key line stays.
        EXPECT_EQ(RowText(25, 11, 12), "F1");
    });
    // Enter closes the panel, and only then can Esc leave the viewer.
    QueueKey(input::KeyEnter);
    QueueKey(input::KeyEsc);
    View();
}

class Closing : public Help, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Closing, ClosesOnlyThePanelAndThePageComesBack)
{
    // SetUp has run by now, so this input comes right behind F1.
    GetParam().Queue();
    QueueAction([this] {
        EXPECT_TRUE(SameScreen(page, RowsShown(3, 23)));
        EXPECT_TRUE(SameScreen(hotKeyLine, RowsShown(25, 25)));
        // Row 24 is not compared with its attributes from before F1: its text must be the same,
        // but it keeps the 0x08 it had under the open panel.
        EXPECT_EQ(RowText(24), row24);
        for (int col = 1; col <= 80; ++col) EXPECT_EQ(AttrAt(24, col), 0x08) << col;
        // A letter makes the viewer beep when no panel is open, so silence shows that the panel
        // did not pass it on.
        EXPECT_EQ(BeepCount(), 0);
    });
    QueueKey(input::KeyEsc);
    View();
}

// Without the panel, Esc, Space, F10, a right click, the close box and SPACE on the hot-key line
// would each end the viewer. The last two clicks also lie outside the panel, at column 2 and at
// row 25.
INSTANTIATE_TEST_SUITE_P(Inputs, Closing,
                         ::testing::Values(InputCase{"Enter", [] { QueueKey(input::KeyEnter); }},
                                           InputCase{"Esc", [] { QueueKey(input::KeyEsc); }},
                                           InputCase{"Space", [] { QueueKey(input::KeySpace); }},
                                           InputCase{"F10", [] { QueueKey(input::KeyF10); }},
                                           InputCase{"Letter", [] { QueueKey(0x1E61); }},
                                           InputCase{"RightClick", [] { QueueClick(30, 10, 2); }},
                                           InputCase{"ClickOnThePanel", [] { QueueClick(30, 10); }},
                                           InputCase{"ClickOnTheCloseBox", [] { QueueClick(2, 3); }},
                                           InputCase{"ClickOnSpace", [] { QueueClick(60, 25); }}),
                         testing_support::CaseName());

}  // namespace
