// SPDX-License-Identifier: MIT
#pragma once

// The main window's layout, shared by the window that places its controls there and the built-in
// panel picture that draws the cells under them: forty fare cells in four rows of ten, a
// ticket-number label above each cell, the stop-name display at the top.

#include <QRect>

#include "base/Twips.h"

// Fare cells Degit(1..40) and their labels lblSeiriNum(1..40); also the entries of the settings
// file's per-cell section.
inline constexpr int kCellCount = 40;

namespace MainGrid {

// The window's client area (the panel picture's size): 10065 × 5025 twips, 671 × 335 pixels.
inline constexpr int kWidthTwips = 10065;
inline constexpr int kHeightTwips = 5025;
inline constexpr int kWidth = Twips::toPixels(kWidthTwips);
inline constexpr int kHeight = Twips::toPixels(kHeightTwips);

// Where fare cell k (1..40), its label and the stop-name display lie, in pixels; each edge and
// size is rounded from the design's twips on its own, as the window places its controls.
QRect cellRect(int k);
QRect labelRect(int k);
QRect chimeiRect();

} // namespace MainGrid
