// SPDX-License-Identifier: MIT
#pragma once

// The segment faces of V_Edavo as data: which segments a character lights, and where each
// segment lies. Segments are numbered a…g in the usual order: a top, b upper right, c lower
// right, d bottom, e lower left, f upper left, g middle.

#include <QChar>
#include <QPolygonF>

#include <array>

namespace SevenSegment {

enum Segment : quint8 { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };
inline constexpr quint8 kAll = 0x7F;

// Lit segments of a character; 0 for a blank and for characters the faces do not have.
quint8 mask(QChar ch);

// Face step of DegitStyle: 1 and 2 select the upright and thin faces, anything else the classic
// slanted one.
enum class Face { Slanted, Upright, Thin };
Face faceFor(int DegitStyle);

// Outlines of the seven segments of one cell cellWidth × cellHeight pixels, its top left at the
// origin; bold thickens the strokes by one pixel. Index i is segment 1 << i.
std::array<QPolygonF, 7> outlines(Face face, int cellWidth, int cellHeight, bool bold);

} // namespace SevenSegment
