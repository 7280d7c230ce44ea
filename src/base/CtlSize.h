// SPDX-License-Identifier: MIT
#pragma once

// The control panel frmCtl's size, shared with ved4-in4, which places a new settings file's panel
// where start-up would.
namespace CtlSize {

// Width of the window's frame, twips: with the ticket preview closed (">>") and open ("<<").
inline constexpr int kClosedWidthTwips = 5385;
inline constexpr int kOpenWidthTwips = 9000;
// Height of its client area, pixels: the entry panels and their margins need more than the design
// height.
inline constexpr int kClientHeight = 190;

} // namespace CtlSize
