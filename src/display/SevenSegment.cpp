// SPDX-License-Identifier: MIT
#include "SevenSegment.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace SevenSegment {

namespace {

struct Glyph
{
    char16_t ch;
    quint8 segments;
};

// Digits first; the letters are the usual seven-segment spellings, one shape per letter.
constexpr Glyph kGlyphs[] = {
    {u'0', A | B | C | D | E | F},
    {u'1', B | C},
    {u'2', A | B | D | E | G},
    {u'3', A | B | C | D | G},
    {u'4', B | C | F | G},
    {u'5', A | C | D | F | G},
    {u'6', A | C | D | E | F | G},
    {u'7', A | B | C},
    {u'8', kAll},
    {u'9', A | B | C | D | F | G},
    {u'-', G},
    {u'_', D},
    {u'=', D | G},
    {u'\'', F},
    {u'"', B | F},
    {u'°', A | B | F | G},
    {u'A', A | B | C | E | F | G},
    {u'B', C | D | E | F | G},
    {u'C', A | D | E | F},
    {u'D', B | C | D | E | G},
    {u'E', A | D | E | F | G},
    {u'F', A | E | F | G},
    {u'G', A | C | D | E | F},
    {u'H', B | C | E | F | G},
    {u'I', E | F},
    {u'J', B | C | D | E},
    {u'L', D | E | F},
    {u'N', C | E | G},
    {u'O', C | D | E | G},
    {u'P', A | B | E | F | G},
    {u'Q', A | B | C | F | G},
    {u'R', E | G},
    {u'S', A | C | D | F | G},
    {u'T', D | E | F | G},
    {u'U', B | C | D | E | F},
    {u'Y', B | C | D | F | G},
    {u'c', D | E | G},
    {u'h', C | E | F | G},
    {u'i', C},
    {u'o', C | D | E | G},
    {u'u', C | D | E},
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
        // Full-width digits and minus as well (a value may come as text).
        for (char16_t d = u'0'; d <= u'9'; ++d)
            m.insert(char16_t(0xFF10 + (d - u'0')), m.value(d));
        m.insert(u'－', G);
        m.insert(u'−', G);
        return m;
    }();
    return map;
}

// One face as numbers: margins as fractions of the cell, the slant in pixels per half height,
// whether segment ends are pointed.
struct FaceGeometry
{
    double marginX;
    double marginY;
    int slant;
    bool pointed; // hexagonal ends (from a stroke of 3 pixels)
    bool joined;  // the vertical strokes fill the corners
};

FaceGeometry geometry(Face face, int cellWidth)
{
    switch (face) {
    case Face::Upright:
        return {0.12, 0.10, 0, false, true};
    case Face::Thin:
        return {0.18, 0.10, 0, false, false};
    case Face::Slanted:
        break;
    }
    return {0.06, 0.10, cellWidth >= 17 ? 2 : 1, true, false};
}

// The box the strokes fill, in pixel rows and columns of the cell (already one pixel low).
struct Box
{
    int left, right, top, bottom, middle, t, slant;
    bool pointed;
    bool joined;
};

Box box(Face face, int w, int h, bool bold)
{
    const FaceGeometry g = geometry(face, w);
    Box b;
    b.t = stroke(face, w, bold);
    b.slant = g.slant;
    b.pointed = g.pointed;
    b.joined = g.joined;
    const int mx = std::max(1, static_cast<int>(std::lround(w * g.marginX)));
    // The smallest step has no pixel to spare above and below.
    const int my = h < 18 ? 1 : static_cast<int>(std::lround(h * g.marginY));
    b.left = mx;
    b.right = w - 1 - mx - g.slant;
    b.top = my + 1;
    b.bottom = h - my;
    // Equal upper and lower halves: the span left for the two halves must be even.
    if ((b.bottom - b.top + 1 - 3 * b.t) % 2 != 0)
        --b.bottom;
    b.middle = b.top + (b.bottom - b.top + 1 - b.t) / 2;
    return b;
}

// Pixels of one segment, before the slant. A pointed end reaches diagonally into the corner.
void segmentPixels(const Box &b, int index, QList<QPoint> &out)
{
    const int t = b.t;
    auto reach = [&](int k) { return b.pointed ? std::min(k, t - 1 - k) : 0; };
    auto horizontal = [&](int y0) {
        for (int r = 0; r < t; ++r)
            for (int x = b.left + t - reach(r); x <= b.right - t + reach(r); ++x)
                out.append({x, y0 + r});
    };
    auto vertical = [&](int x0, int y0, int y1) {
        for (int c = 0; c < t; ++c)
            for (int y = y0 - reach(c); y <= y1 + reach(c); ++y)
                out.append({x0 + c, y});
    };
    const int xl = b.left, xr = b.right - t + 1;
    // Joined verticals take the corners: the upper ones the top corners, the lower ones the rest.
    const int upperTop = b.joined ? b.top : b.top + t, upperBottom = b.middle - 1;
    const int lowerTop = b.joined ? b.middle : b.middle + t, lowerBottom = b.joined ? b.bottom : b.bottom - t;
    switch (index) {
    case 0:
        horizontal(b.top);
        break;
    case 1:
        vertical(xr, upperTop, upperBottom);
        break;
    case 2:
        vertical(xr, lowerTop, lowerBottom);
        break;
    case 3:
        horizontal(b.bottom - t + 1);
        break;
    case 4:
        vertical(xl, lowerTop, lowerBottom);
        break;
    case 5:
        vertical(xl, upperTop, upperBottom);
        break;
    case 6:
        horizontal(b.middle);
        break;
    default:
        break;
    }
}

// Upper rows lean right by up to the slant; the bottom row stays put.
int slantShift(const Box &b, int y)
{
    if (!b.slant)
        return 0;
    const double span = std::max(1, b.bottom - b.top);
    return static_cast<int>(std::lround(std::clamp(b.bottom - y, 0, b.bottom - b.top) / span * b.slant));
}

// The same lean for a row between whole pixels, in pixels of the layout.
double slantAt(const Box &b, double y)
{
    if (!b.slant)
        return 0;
    const double span = std::max(1, b.bottom - b.top);
    return std::clamp(b.bottom - y, 0.0, double(b.bottom - b.top)) / span * b.slant;
}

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

int stroke(Face face, int cellWidth, bool bold)
{
    if (face == Face::Thin)
        return bold ? 2 : 1;
    const int normal = std::max(1, static_cast<int>(std::lround(cellWidth * 0.13 - 0.5)));
    return normal + (bold ? 1 : 0);
}

QImage render(Face face, int cellWidth, int cellHeight, bool bold, quint8 segments, QRgb color, qreal density)
{
    const auto edge = [density](int pixels) { return static_cast<int>(std::lround(pixels * density)); };
    QImage img(std::max(edge(cellWidth), 1), std::max(edge(cellHeight), 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const Box b = box(face, cellWidth, cellHeight, bold);
    QList<QPoint> pixels;
    for (int i = 0; i < 7; ++i)
        if (segments & (1 << i))
            segmentPixels(b, i, pixels);
    const QRgb opaque = color | 0xFF000000u;
    if (density == 1.0) {
        for (const QPoint &p : pixels) {
            const int x = p.x() + slantShift(b, p.y());
            if (x >= 0 && x < img.width() && p.y() >= 0 && p.y() < img.height())
                reinterpret_cast<QRgb *>(img.scanLine(p.y()))[x] = opaque;
        }
        return img;
    }
    for (const QPoint &p : pixels) {
        for (int y = std::max(edge(p.y()), 0); y < std::min(edge(p.y() + 1), img.height()); ++y) {
            // The row's own lean, taken at its centre.
            const int shift = static_cast<int>(std::lround(slantAt(b, (y + 0.5) / density - 0.5) * density));
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = std::max(edge(p.x()) + shift, 0); x < std::min(edge(p.x() + 1) + shift, img.width()); ++x)
                line[x] = opaque;
        }
    }
    return img;
}

QPoint segmentPixel(Face face, int cellWidth, int cellHeight, bool bold, int index)
{
    const Box b = box(face, cellWidth, cellHeight, bold);
    QList<QPoint> pixels;
    segmentPixels(b, index, pixels);
    if (pixels.isEmpty())
        return {};
    // The middle pixel of the segment lies far from every other segment.
    const QPoint p = pixels.at(pixels.size() / 2);
    return {p.x() + slantShift(b, p.y()), p.y() - 1};
}

} // namespace SevenSegment
