#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "input/events.h"
#include "platform/headless/headless_host.h"
#include "tests/support/scratch_file.h"
#include "tests/support/shell_fixture.h"
#include "viewer/viewer_window.h"
#include "windows/panels.h"

namespace {

using namespace platform::headless;
using testing_support::ScratchFile;

std::string NumberedLines(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + " of the text to read\r\n";
    return text;
}

std::string Cells(int firstRow, int lastRow)
{
    std::string all;
    for (int row = firstRow; row <= lastRow; ++row) {
        all += RowText(row);
        for (int col = 1; col <= 80; ++col) all += static_cast<char>(AttrAt(row, col));
    }
    return all;
}

// The launcher's viewer on a page below its start, with the help panel open.
class Help : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::StartShell();
        viewer::InitViewer();
        windows::DrawDesktop();
        windows::DrawPage();
        file = std::make_unique<ScratchFile>(NumberedLines(80));
        QueueKey(input::KeyPgDn);
        QueueKey(input::KeyDown);
        QueueAction([this] {
            page = Cells(3, 23);
            hotKeyLine = Cells(25, 25);
            row24 = RowText(24);
        });
        QueueKey(input::KeyF1);
    }

    void View()
    {
        viewer::ViewFile(3, 1, 20, 80, file->Path, "Quick Reference", "Return", "when done reading");
        EXPECT_EQ(QueuedInput(), 0u) << "the viewer left before all input was used";
    }

    std::unique_ptr<ScratchFile> file;
    std::string page, hotKeyLine, row24;
};

TEST_F(Help, ListsTheCommandsOnARaisedPanel)
{
    QueueAction([] {
        EXPECT_EQ(RowText(5, 15, 48), "Available commands in text viewer:");
        EXPECT_EQ(AttrAt(5, 15), 0x74);
        const char* lines[] = {" Arrows move through file",
                               " PgUp and PgDn  page through text",
                               " Enter pages down, or exits if last page",
                               " F1 gives you this help screen",
                               " F5 prints out the text being viewed",
                               " Space, F10 or ESC when done reading"};
        for (int i = 0; i < 6; ++i) {
            std::string line = lines[i];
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
        EXPECT_EQ(RowText(14, 9, 51), std::string(43, ' '));
        EXPECT_EQ(AttrAt(14, 9), 0x70);
        // Its shade, and the hot-key line switched off with row 24.
        EXPECT_EQ(AttrAt(17, 30), 0x08);
        EXPECT_EQ(AttrAt(10, 54), 0x08);
        EXPECT_EQ(AttrAt(10, 55), 0x70);
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(AttrAt(24, col), 0x08) << col;
            EXPECT_EQ(AttrAt(25, col), 0x08) << col;
        }
        EXPECT_EQ(RowText(25, 11, 12), "F1");
    });
    QueueKey(input::KeyEnter);
    QueueKey(input::KeyEsc);
    View();
}

struct CloseCase {
    const char* Name;
    std::function<void()> Queue;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.Name; }

class Closing : public Help, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, ClosesOnlyThePanelAndThePageComesBack)
{
    GetParam().Queue();
    QueueAction([this] {
        EXPECT_EQ(Cells(3, 23), page);
        EXPECT_EQ(Cells(25, 25), hotKeyLine);
        EXPECT_EQ(RowText(24), row24);
        for (int col = 1; col <= 80; ++col) EXPECT_EQ(AttrAt(24, col), 0x08) << col;
        EXPECT_EQ(BeepCount(), 0);
    });
    QueueKey(input::KeyEsc);
    View();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Closing,
    ::testing::Values(CloseCase{"Enter", [] { QueueKey(input::KeyEnter); }},
                      CloseCase{"Esc", [] { QueueKey(input::KeyEsc); }},
                      CloseCase{"Space", [] { QueueKey(input::KeySpace); }},
                      CloseCase{"F10", [] { QueueKey(input::KeyF10); }},
                      CloseCase{"Letter", [] { QueueKey(0x1E61); }},
                      CloseCase{"RightClick", [] { QueueClick(30, 10, 2); }},
                      CloseCase{"ClickOnThePanel", [] { QueueClick(30, 10); }},
                      CloseCase{"ClickOnTheCloseBox", [] { QueueClick(2, 3); }},
                      CloseCase{"ClickOnSpace", [] { QueueClick(60, 25); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.Name); });

}  // namespace
