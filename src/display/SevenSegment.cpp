// SPDX-License-Identifier: MIT
#include "SevenSegment.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace SevenSegment {

namespace {

struct Glyph
{
    char16_t ch;
    quint8 segments;
};

// Digits first; the letters are the usual seven-segment spellings, upper and lower case mapped
// to the one shape the segments allow.
constexpr Glyph kGlyphs[] = {
    {u'0', A | B | C | D | E | F}, {u'1', B | C}, {u'2', A | B | D | E | G}, {u'3', A | B | C | D | G},
    {u'4', B | C | F | G}, {u'5', A | C | D | F | G}, {u'6', A | C | D | E | F | G}, {u'7', A | B | C},
    {u'8', kAll}, {u'9', A | B | C | D | F | G},
    {u'-', G}, {u'_', D}, {u'=', D | G}, {u'\'', F}, {u'"', B | F}, {u'°', A | B | F | G},
    {u'A', A | B | C | E | F | G}, {u'B', C | D | E | F | G}, {u'C', A | D | E | F}, {u'D', B | C | D | E | G},
    {u'E', A | D | E | F | G}, {u'F', A | E | F | G}, {u'G', A | C | D | E | F}, {u'H', B | C | E | F | G},
    {u'I', E | F}, {u'J', B | C | D | E}, {u'L', D | E | F}, {u'N', C | E | G}, {u'O', C | D | E | G},
    {u'P', A | B | E | F | G}, {u'Q', A | B | C | F | G}, {u'R', E | G}, {u'S', A | C | D | F | G},
    {u'T', D | E | F | G}, {u'U', B | C | D | E | F}, {u'Y', B | C | D | F | G},
    {u'c', D | E | G}, {u'h', C | E | F | G}, {u'i', C}, {u'o', C | D | E | G}, {u'u', C | D | E},
};

const QHash<char16_t, quint8> &table()
{
    static const QHash<char16_t, quint8> map = [] {
        QHash<char16_t, quint8> m;
        for (const Glyph &g : kGlyphs)
            m.insert(g.ch, g.segments);
        // Lower-case letters without a shape of their own take the capital's.
        for (const Glyph &g : kGlyphs) {
            const QChar c(g.ch);
            if (c.isUpper() && !m.contains(c.toLower().unicode()))
                m.insert(c.toLower().unicode(), g.segments);
        }
        return m;
    }();
    return map;
}

// One face as numbers, in fractions of the cell or in pixels.
struct FaceGeometry
{
    double marginX; // side margin, fraction of the cell width
    double marginY; // top and bottom margin, fraction of the cell height
    double stroke;  // stroke, fraction of the cell width (at least one pixel)
    double gap;     // pixels left free where two segments meet
    double slant;   // horizontal shift per pixel of height above the middle
    bool pointed;   // hexagonal segment ends, or square ones
};

constexpr FaceGeometry geometry(Face face)
{
    switch (face) {
    case Face::Upright:
        return {0.16, 0.10, 0.15, 0.5, 0.0, true};
    case Face::Thin:
        return {0.18, 0.10, 0.07, 0.5, 0.0, false};
    case Face::Slanted:
        break;
    }
    return {0.17, 0.10, 0.14, 0.5, 0.10, true};
}

// The axis of each segment in the digit box: {x0, y0, x1, y1} with 0/1 for left/right and
// 0/1/2 for top/middle/bottom.
constexpr std::array<std::array<int, 4>, 7> kAxes = {{
    {0, 0, 1, 0}, // a
    {1, 0, 1, 1}, // b
    {1, 1, 1, 2}, // c
    {0, 2, 1, 2}, // d
    {0, 1, 0, 2}, // e
    {0, 0, 0, 1}, // f
    {0, 1, 1, 1}, // g
}};

} // namespace

quint8 mask(QChar ch)
{
    return table().value(ch.unicode(), 0);
}

Face faceFor(int DegitStyle)
{
    switch (DegitStyle) {
    case 1:
        return Face::Upright;
    case 2:
        return Face::Thin;
    default:
        return Face::Slanted;
    }
}

std::array<QPolygonF, 7> outlines(Face face, int cellWidth, int cellHeight, bool bold)
{
    const FaceGeometry g = geometry(face);
    const double t = std::max(1.0, std::round(cellWidth * g.stroke)) + (bold ? 1.0 : 0.0);
    const double h = t / 2.0;
    const double mx = std::round(cellWidth * g.marginX);
    const double my = std::round(cellHeight * g.marginY);
    // The digit box is that of the stroke axes; the strokes stay inside the cell.
    const double left = mx + h;
    const double right = cellWidth - mx - h;
    const double top = my + h;
    const double bottom = cellHeight - my - h;
    const double middle = std::round((top + bottom) / 2.0 * 2.0) / 2.0;
    const double xs[2] = {left, right};
    const double ys[3] = {top, middle, bottom};

    auto slant = [&](QPointF p) { return QPointF(p.x() + (middle - p.y()) * g.slant, p.y()); };

    std::array<QPolygonF, 7> out;
    for (size_t i = 0; i < kAxes.size(); ++i) {
        const auto &a = kAxes[i];
        const QPointF p0(xs[a[0]], ys[a[1]]);
        const QPointF p1(xs[a[2]], ys[a[3]]);
        QPolygonF poly;
        if (p0.y() == p1.y()) {
            const double xa = p0.x() + g.gap, xb = p1.x() - g.gap, y = p0.y();
            if (g.pointed)
                poly << QPointF(xa, y) << QPointF(xa + h, y - h) << QPointF(xb - h, y - h) << QPointF(xb, y)
                     << QPointF(xb - h, y + h) << QPointF(xa + h, y + h);
            else
                poly << QPointF(xa + h, y - h) << QPointF(xb - h, y - h) << QPointF(xb - h, y + h)
                     << QPointF(xa + h, y + h);
        } else {
            const double ya = p0.y() + g.gap, yb = p1.y() - g.gap, x = p0.x();
            if (g.pointed)
                poly << QPointF(x, ya) << QPointF(x + h, ya + h) << QPointF(x + h, yb - h) << QPointF(x, yb)
                     << QPointF(x - h, yb - h) << QPointF(x - h, ya + h);
            else
                poly << QPointF(x - h, ya + h) << QPointF(x + h, ya + h) << QPointF(x + h, yb - h)
                     << QPointF(x - h, yb - h);
        }
        for (QPointF &p : poly)
            p = slant(p);
        out[i] = poly;
    }
    return out;
}

} // namespace SevenSegment
