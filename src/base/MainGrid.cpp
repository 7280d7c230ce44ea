// SPDX-License-Identifier: MIT
#include "base/MainGrid.h"

#include <array>

namespace MainGrid {

namespace {

constexpr int kCellWidth = 855, kCellHeight = 435;
constexpr int kLabelWidth = 780, kLabelHeight = 240;

// Twips. Rows 1 to 3 share their cell lefts, row 4 has its own; the labels of rows 1 and 3 differ
// from those of rows 2 and 4.
constexpr std::array<int, 10> kCellLeft = {285, 1243, 2201, 3159, 4117, 5075, 6033, 6991, 7949, 8910};
constexpr std::array<int, 10> kCellLeftRow4 = {285, 1245, 2205, 3165, 4110, 5070, 6030, 6990, 7950, 8910};
constexpr std::array<int, 10> kLabelLeftOdd = {322, 1280, 2238, 3196, 4154, 5112, 6070, 7028, 7986, 8947};
constexpr std::array<int, 10> kLabelLeftEven = {315, 1275, 2235, 3195, 4155, 5115, 6075, 7035, 7980, 8940};
constexpr std::array<int, 4> kCellTop = {1995, 2760, 3540, 4305};
constexpr std::array<int, 4> kLabelTop = {1740, 2490, 3255, 4035};

QRect pixels(int left, int top, int width, int height)
{
    return QRect(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height));
}

} // namespace

QRect cellRect(int k)
{
    Q_ASSERT(k >= 1 && k <= kCellCount);
    const auto row = std::size_t((k - 1) / 10), col = std::size_t((k - 1) % 10);
    const int left = row == 3 ? kCellLeftRow4[col] : kCellLeft[col];
    return pixels(left, kCellTop[row], kCellWidth, kCellHeight);
}

QRect labelRect(int k)
{
    Q_ASSERT(k >= 1 && k <= kCellCount);
    const auto row = std::size_t((k - 1) / 10), col = std::size_t((k - 1) % 10);
    // Labels 16, 26 and 36 (5115, 5112, 5115) are in the tables as they are.
    const int left = row % 2 == 0 ? kLabelLeftOdd[col] : kLabelLeftEven[col];
    return pixels(left, kLabelTop[row], kLabelWidth, kLabelHeight);
}

QRect chimeiRect()
{
    return pixels(2565, 435, 6480, 840);
}

} // namespace MainGrid
