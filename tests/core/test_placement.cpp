// SPDX-License-Identifier: MIT
// Where a stored window position is kept and where it is brought back onto a screen.
#include <gtest/gtest.h>

#include "common/TableRows.h"
#include "core/DesktopWindow.h"

namespace {

using TestSupport::PrintTo;

// Runs two tables of window frames through DesktopWindow's position arithmetic and compares the
// top left that comes back. Both functions get plain rectangles and a list of screens, so no
// window is opened here and the screens are those of the row. The first table brings a stored
// position back onto a screen; the second finds the place for a window that grows to 600 pixels.
// Each row becomes a test of its own, named by the row, so names must stay unique within a table.
struct Case
{
    const char *name;
    QRect frame;
    int titleHeight; // 0: a window without a frame, dragged anywhere
    QList<QRect> screens;
    QPoint expected;
};

const QRect kLeft(0, 0, 1920, 1080);
// Covers x 1920 to 3285 and y 200 to 967: a 361 × 211 window fits up to x 3286 - 361 = 2925, and
// the strip above y 200 belongs to no screen.
const QRect kRight(1920, 200, 1366, 768); // a second screen, lower and smaller

class Reachable : public ::testing::TestWithParam<Case>
{
};

TEST_P(Reachable, KeptWhollyOnAScreenThatHoldsItElseAUsablePart)
{
    const Case &c = GetParam();
    EXPECT_EQ(DesktopWindow::reachablePosition(c.frame, c.titleHeight, c.screens), c.expected);
}

// On kLeft a 361 × 211 window fits up to x 1920 - 361 = 1559 and y 1080 - 211 = 869; a frame
// beyond that moves only as far as needed. A frame larger than the screen stays where it is while
// 48 pixels across and 24 down still show, else it goes to the screen's corner. Without any screen
// the position comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reachable,
    ::testing::Values(
        Case{"wholly_on_the_screen", {100, 100, 361, 211}, 21, {kLeft}, {100, 100}},
        Case{"in_the_bottom_right_corner", {1559, 869, 361, 211}, 21, {kLeft}, {1559, 869}},
        Case{"one_pixel_past_the_right_edge", {1560, 500, 361, 211}, 21, {kLeft}, {1559, 500}},
        Case{"most_past_the_right_edge", {1872, 500, 361, 211}, 21, {kLeft}, {1559, 500}},
        Case{"most_past_the_left_edge", {-313, 500, 361, 211}, 21, {kLeft}, {0, 500}},
        Case{"most_below_the_bottom", {500, 1056, 361, 211}, 21, {kLeft}, {500, 869}},
        Case{"title_bar_above_the_screen", {500, -1, 361, 211}, 21, {kLeft}, {500, 0}},
        Case{"frameless_window_partly_above", {500, -300, 671, 335}, 0, {kLeft}, {500, 0}},
        Case{"far_off_every_screen", {40000, 321, 361, 211}, 21, {kLeft}, {1559, 321}},
        // A control panel at twice the scale: half the pixels.
        Case{"most_off_a_small_screen", {900, 300, 361, 211}, 21, {{0, 0, 960, 540}}, {599, 300}},
        // Larger than the screen: kept where a usable part of its title shows.
        Case{"larger_with_48_pixels_of_the_title_at_the_right", {1872, 100, 2500, 1400}, 21, {kLeft}, {1872, 100}},
        Case{"larger_with_47_pixels_of_the_title_at_the_right", {1873, 100, 2500, 1400}, 21, {kLeft}, {0, 0}},
        Case{"larger_with_the_top_24_pixels_at_the_bottom", {-100, 1056, 2500, 1400}, 21, {kLeft}, {-100, 1056}},
        Case{"larger_with_the_top_23_pixels_at_the_bottom", {-100, 1057, 2500, 1400}, 21, {kLeft}, {0, 0}},
        Case{"larger_frameless_with_23_pixels_showing", {-2477, 100, 2500, 1400}, 0, {kLeft}, {0, 0}},
        Case{"larger_than_the_screen", {-2000, -2000, 2500, 1400}, 21, {kLeft}, {0, 0}},
        Case{"on_the_second_screen", {2500, 600, 361, 211}, 21, {kLeft, kRight}, {2500, 600}},
        Case{"across_two_screens", {1800, 600, 361, 211}, 21, {kLeft, kRight}, {1800, 600}},
        Case{"title_bar_above_the_second_screen", {2500, 50, 361, 211}, 21, {kLeft, kRight}, {2500, 200}},
        Case{"across_two_screens_below_the_second", {1800, 900, 361, 211}, 21, {kLeft, kRight}, {1559, 869}},
        Case{"beyond_the_second_screen", {4000, 700, 361, 211}, 21, {kLeft, kRight}, {2925, 700}},
        Case{"no_screen", {40000, 321, 361, 211}, 21, {}, {40000, 321}}),
    [](const auto &info) { return std::string(info.param.name); });

// Opening the preview: 361 pixels wide to 600.
struct Widening
{
    const char *name;
    QRect frame;
    QList<QRect> screens;
    QPoint expected;
};

class Widened : public ::testing::TestWithParam<Widening>
{
};

TEST_P(Widened, GrowsTowardsTheSideWithRoom)
{
    const Widening &c = GetParam();
    EXPECT_EQ(DesktopWindow::widenedPosition(c.frame, 600, c.screens), c.expected);
}

// The left edge stays while x + 600 is within the screen: 1320 + 600 = 1920 just fits. Otherwise
// the window moves left, to 3286 - 600 = 2686 on the second screen, but not past the screen's left
// edge, so a screen 500 wide gives 0. In each row y stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, Widened,
    ::testing::Values(Widening{"room_at_the_right", {100, 100, 361, 211}, {kLeft}, {100, 100}},
                      Widening{"just_room_at_the_right", {1320, 100, 361, 211}, {kLeft}, {1320, 100}},
                      Widening{"in_the_bottom_right_corner", {1559, 869, 361, 211}, {kLeft}, {1320, 869}},
                      Widening{"small_screen_at_twice_the_scale", {599, 339, 361, 201}, {{0, 0, 960, 540}}, {360, 339}},
                      Widening{"screen_narrower_than_the_window", {100, 10, 361, 211}, {{0, 0, 500, 400}}, {0, 10}},
                      Widening{
                          "at_the_right_of_the_second_screen", {2925, 700, 361, 211}, {kLeft, kRight}, {2686, 700}},
                      Widening{"no_screen", {40000, 321, 361, 211}, {}, {40000, 321}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
