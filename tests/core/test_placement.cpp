// SPDX-License-Identifier: MIT
// Where a stored window position is kept and where it is brought back onto a screen.
#include <gtest/gtest.h>

#include "common/TableRows.h"
#include "core/DesktopWindow.h"

namespace {

using TestSupport::PrintTo;

struct Case
{
    const char *name;
    QRect frame;
    int titleHeight; // 0: a window without a frame, dragged anywhere
    QList<QRect> screens;
    QPoint expected;
};

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 200, 1366, 768); // a second screen, lower and smaller

class Reachable : public ::testing::TestWithParam<Case>
{
};

TEST_P(Reachable, KeepsAUsablePartOnAScreenOrComesOntoTheNearest)
{
    const Case &c = GetParam();
    EXPECT_EQ(DesktopWindow::reachablePosition(c.frame, c.titleHeight, c.screens), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reachable,
    ::testing::Values(Case{"wholly_on_the_screen", {100, 100, 361, 211}, 21, {kLeft}, {100, 100}},
                      Case{"48_pixels_of_the_title_at_the_right", {1872, 500, 361, 211}, 21, {kLeft}, {1872, 500}},
                      Case{"47_pixels_of_the_title_at_the_right", {1873, 500, 361, 211}, 21, {kLeft}, {1559, 500}},
                      Case{"48_pixels_of_the_title_at_the_left", {-313, 500, 361, 211}, 21, {kLeft}, {-313, 500}},
                      Case{"top_24_pixels_at_the_bottom", {500, 1056, 361, 211}, 21, {kLeft}, {500, 1056}},
                      Case{"top_23_pixels_at_the_bottom", {500, 1057, 361, 211}, 21, {kLeft}, {500, 869}},
                      Case{"title_bar_above_the_screen", {500, -1, 361, 211}, 21, {kLeft}, {500, 0}},
                      Case{"frameless_window_partly_above", {500, -300, 671, 335}, 0, {kLeft}, {500, -300}},
                      Case{"frameless_window_with_23_pixels_showing", {500, -312, 671, 335}, 0, {kLeft}, {500, 0}},
                      Case{"far_off_every_screen", {40000, 321, 361, 211}, 21, {kLeft}, {1559, 321}},
                      Case{"larger_than_the_screen", {-2000, -2000, 2500, 1400}, 21, {kLeft}, {0, 0}},
                      Case{"on_the_second_screen", {2500, 600, 361, 211}, 21, {kLeft, kRight}, {2500, 600}},
                      Case{"across_two_screens", {1800, 600, 361, 211}, 21, {kLeft, kRight}, {1800, 600}},
                      Case{"title_bar_above_the_second_screen", {2500, 50, 361, 211}, 21, {kLeft, kRight}, {2500, 200}},
                      Case{"beyond_the_second_screen", {4000, 700, 361, 211}, 21, {kLeft, kRight}, {2925, 700}},
                      Case{"no_screen", {40000, 321, 361, 211}, 21, {}, {40000, 321}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
