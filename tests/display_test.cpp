/*
 * Checks what the screen layer learns about its display. The detection tests boot the headless
 * machine with a chosen adapter, video mode or row byte, run the detection and read the shared
 * ScreenState; the count of adapter probes shows which path it took. Boot comes first each time,
 * because the detection asks the machine that Boot sets up.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/bios.h"
#include "platform/headless/headless_host.h"
#include "screen/display.h"
#include "tests/support/named_case.h"

namespace {

using platform::Adapter;
using platform::headless::Boot;
using platform::headless::SetupFor;
using testing_support::PrintTo;

struct AdapterCase {
    const char* Name;
    Adapter Display;
    uint16_t Segment;
    // Snow is the flicker on a CGA when its memory is accessed while the picture is being drawn.
    bool SnowCheck;
    // False where the monochrome mode alone settles the matter.
    bool Probed;
};

class AdapterDetection : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterDetection, FindsScreenMemoryAndWhetherItSnows)
{
    const AdapterCase& c = GetParam();
    Boot(SetupFor(c.Display));
    screen::InitScreen();
    EXPECT_EQ(screen::ScreenState.ScreenSegment, c.Segment);
    EXPECT_EQ(screen::ScreenState.ScreenOffset, 0);
    EXPECT_EQ(screen::ScreenState.ScreenCols, 80);
    EXPECT_EQ(screen::ScreenState.ScreenRows, 25);
    EXPECT_EQ(screen::ScreenState.SnowCheck, c.SnowCheck);
    EXPECT_EQ(platform::Counters.AdapterProbes > 0, c.Probed);
}

INSTANTIATE_TEST_SUITE_P(Adapters, AdapterDetection,
                         ::testing::Values(AdapterCase{"Mda", Adapter::Mda, 0xB000, false, false},
                                           AdapterCase{"Cga", Adapter::Cga, 0xB800, true, true},
                                           AdapterCase{"Ega", Adapter::Ega, 0xB800, false, true},
                                           AdapterCase{"Mcga", Adapter::Mcga, 0xB800, false, true},
                                           AdapterCase{"Vga", Adapter::Vga, 0xB800, false, true}),
                         testing_support::CaseName());

TEST(AdapterDetection, MonochromeModeOnAVgaMakesNoProbe)
{
    platform::MachineSetup setup = SetupFor(Adapter::Vga);
    // Mode 7 is monochrome text at 0xB000. It must decide alone, although a VGA would answer the
    // EGA probe.
    setup.VideoMode = 7;
    Boot(setup);
    screen::DetectDisplay();
    EXPECT_EQ(screen::ScreenState.ScreenSegment, 0xB000);
    EXPECT_FALSE(screen::ScreenState.SnowCheck);
    EXPECT_EQ(platform::Counters.AdapterProbes, 0u);
}

TEST(AdapterDetection, RowsComeFromTheBiosRowByte)
{
    // The byte holds the number of the last row counted from 0, so 49 means 50 rows. A byte of 0
    // must give 25 rows, not 1.
    const struct {
        uint8_t RowByte, Rows;
    } cases[] = {{0, 25}, {24, 25}, {49, 50}, {42, 43}};
    for (const auto& c : cases) {
        platform::MachineSetup setup;
        setup.RowByte = c.RowByte;
        Boot(setup);
        screen::DetectDisplay();
        EXPECT_EQ(screen::ScreenState.ScreenRows, c.Rows) << "row byte " << int(c.RowByte);
    }
}

TEST(Probes, AnswerOnlyForTheAdaptersThatKnowThem)
{
    // A VGA answers the EGA probe but not the MCGA one; an MDA or CGA answers neither.
    const struct {
        Adapter Display;
        bool Mcga, Ega;
    } cases[] = {
        {Adapter::Mda, false, false}, {Adapter::Cga, false, false}, {Adapter::Ega, false, true},
        {Adapter::Mcga, true, false}, {Adapter::Vga, false, true},
    };
    for (const auto& c : cases) {
        Boot(SetupFor(c.Display));
        EXPECT_EQ(screen::ProbeMcga(), c.Mcga) << int(c.Display);
        EXPECT_EQ(screen::ProbeEga(), c.Ega) << int(c.Display);
    }
}

TEST(CursorShape, RoundTripsThroughTheVideoBios)
{
    Boot();
    const struct {
        uint8_t Start, End;
    } shapes[] = {{6, 7}, {0xFF, 0xFF}, {0, 13}, {0x20, 0}};
    for (const auto& s : shapes) {
        screen::SetCursorShape(s.Start, s.End);
        // Start line in the high byte: 6 and 7 read back as 0x0607. Values such as 0xFF must come
        // back unmasked.
        EXPECT_EQ(screen::GetCursorShape(), s.Start << 8 | s.End);
    }
}

}  // namespace
