// SPDX-License-Identifier: MIT
#pragma once

// The segment faces of V_Edavo as data: which segments a character lights, and where each
// segment's pixels lie in a cell. Segments are numbered a…g in the usual order: a top,
// b upper right, c lower right, d bottom, e lower left, f upper left, g middle (bit 1 << index).
// Cells are laid out on whole pixels so that the small sizes (11 to 19 pixels wide) stay crisp.

#include <QChar>
#include <QImage>
#include <QPoint>

namespace SevenSegment {

enum Segment : quint8 { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };
inline constexpr quint8 kAll = 0x7F;

// Lit segments of a character; 0 for a blank and for characters the faces do not have.
quint8 mask(QChar ch);

// Face of DegitStyle: 1 the upright face, 2 the thin one, anything else the classic slanted one.
enum class Face { Slanted, Upright, Thin };
Face faceFor(int DegitStyle);

// Stroke width in pixels; bold is one pixel thicker.
int stroke(Face face, int cellWidth, bool bold);

// The lit segments of one cell in `color` on a transparent ground. The element draws cells one
// pixel above its top edge, so the glyph sits one pixel lower in the cell to stay centred.
// At a density above 1 (device pixels per pixel) the same segments are drawn at that size: each
// pixel of the layout a block of its own, the slant taken row by row at the finer size.
QImage render(Face face, int cellWidth, int cellHeight, bool bold, quint8 segments, QRgb color, qreal density = 1.0);

// A pixel that belongs to segment `index` (0 = a … 6 = g) and to no other, in the coordinates of
// the element (after the one-pixel lift).
QPoint segmentPixel(Face face, int cellWidth, int cellHeight, bool bold, int index);

} // namespace SevenSegment
