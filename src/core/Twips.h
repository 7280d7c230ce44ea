// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>

// Positions and sizes of the design are in twips: 15 twips are one logical pixel, nearest pixel.
namespace Twips {

constexpr int kPerPixel = 15;

inline int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / kPerPixel));
}

inline int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}

} // namespace Twips
