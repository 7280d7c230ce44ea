// SPDX-License-Identifier: MIT
#pragma once

// The 16-dot JIS bitmap faces that real LED units draw names from: Debian's xfonts-shinonome
// (東雲, public domain), read through FreeType. Gothic and mincho, each also bold, for full-width
// characters (JIS X 0208); an 8 × 16 face for the half-width ones (JIS X 0201); the 14-dot faces
// for the small "は" of the prefix. Each glyph is placed on the 18 × 18 dot cell with a margin of
// one dot, the small faces on the same baseline.

#include <QString>

#include <optional>

#include "display/DotCell.h"

namespace DotFont {

enum class Style { Gothic, Mincho };

// True when the faces can be read (the package is installed).
bool available();

// The piece (one full-width character, or one or two half-width ones) as dots; nullopt when a
// face lacks one of its characters or is missing, so the caller can draw it another way.
std::optional<DotCell> cell(const QString &piece, Style style, bool bold, bool small);

// The JIS X 0208 code (row and cell, 0x2121…0x7E7E) of a two-byte Shift-JIS code; 0 for a code
// outside that set.
int jisFromSjis(int sjis);

} // namespace DotFont
