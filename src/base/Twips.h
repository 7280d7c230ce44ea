// SPDX-License-Identifier: MIT
#pragma once

// Positions and sizes of the design are in twips: 15 twips are one logical pixel, nearest pixel.
namespace Twips {

constexpr int kPerPixel = 15;

// A whole number of twips never lies half-way between two pixels (15 is odd). Widened first: a
// stored position may be any 32-bit number.
constexpr int toPixels(int twips)
{
    const long long t = twips;
    return static_cast<int>(t >= 0 ? (t + kPerPixel / 2) / kPerPixel : -((-t + kPerPixel / 2) / kPerPixel));
}

constexpr int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}

} // namespace Twips
