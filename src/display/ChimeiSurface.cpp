// SPDX-License-Identifier: MIT
#include "ChimeiSurface.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "base/BgrColor.h"

ChimeiSurface::ChimeiSurface(QWidget *parent) : QWidget(parent)
{
}

// Every change of the buffer has to end up here: it invalidates the scaled copy that shown()
// keeps, schedules a repaint and tells listeners.
void ChimeiSurface::touch()
{
    m_shownStale = true;
    update();
    Q_EMIT changed();
}

// Touches before handing out the reference, since the caller may write through it. Writes made
// later through a kept reference would not invalidate the scaled copy.
QImage &ChimeiSurface::image()
{
    touch();
    return m_image;
}

void ChimeiSurface::setBackColor(int color)
{
    m_BackColor = color;
    Cls();
}

void ChimeiSurface::Cls()
{
    // A buffer shared with a copy (a name kept for its phase) would be copied whole by the fill
    // only to be painted over: a fresh one costs no copy.
    if (m_image.size() != bufferSize() || !m_image.isDetached())
        m_image = QImage(bufferSize(), QImage::Format_RGB32);
    if (!m_image.isNull())
        m_image.fill(bgrColor(m_BackColor));
    touch();
}

void ChimeiSurface::setSurfaceSize(int width, int height, int bufferWidth)
{
    // 0 stands for a buffer as wide as the surface; a requested width that is not smaller than the
    // surface becomes 0 too.
    bufferWidth = bufferWidth > 0 && bufferWidth < width ? bufferWidth : 0;
    const QSize buffer(bufferWidth > 0 ? bufferWidth : width, height);
    if (size() == QSize(width, height) && m_bufferFrom == 0 && m_bufferWidth == bufferWidth && m_image.size() == buffer)
        return;
    QImage next(buffer, QImage::Format_RGB32);
    if (!next.isNull()) {
        next.fill(bgrColor(m_BackColor));
        if (!m_image.isNull()) {
            QPainter p(&next);
            // The new buffer starts at surface column 0, so the old picture goes back to the
            // column it stood for; what falls outside is cut off. This needs the old m_bufferFrom,
            // which is reset only afterwards.
            p.drawImage(m_bufferFrom, 0, m_image);
        }
    }
    m_image = next;
    m_bufferFrom = 0;
    m_bufferWidth = bufferWidth;
    resize(width, height);
    touch();
}

void ChimeiSurface::moveBuffer(int from)
{
    // A 600-column buffer on a 1000-column surface can start at 400 at most. The move blanks the
    // buffer, so the caller has to draw the cells of the new range again.
    m_bufferFrom = std::clamp(from, 0, std::max(0, width() - bufferSize().width()));
    Cls();
}

void ChimeiSurface::drawText(const QFont &font, int baseline, const QString &text)
{
    if (m_image.isNull() || text.isEmpty())
        return;
    // The raw font is resolved again only when the font differs from the last one, as this runs
    // for one glyph after another.
    if (!m_ownFace.isValid() || font != m_ownFont) {
        m_ownFont = font;
        m_ownFace = QRawFont::fromFont(font);
    }
    const QRawFont &own = m_ownFace;
    touch();
    QPainter p(&m_image);
    // blackDots() counts exact black only, so the blended edge pixels of smoothed text would be
    // lost as dots.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    p.setPen(bgrColor(m_ForeColor));

    bool whole = true;
    for (const char32_t c : text.toUcs4())
        whole = whole && own.supportsCharacter(c);
    if (whole) {
        p.drawText(0, baseline, text);
        return;
    }
    // Laid out as a whole, so the characters the face has keep their places; then only the runs of
    // that face are drawn, without its missing-glyph box (glyph 0).
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    // Glyph positions count from the top of the layout, while the caller gives a baseline: with
    // baseline 16 and ascent 14 the layout starts at y 2.
    const QPointF origin(0, baseline - line.ascent());
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        // A run in another face is a substitute for characters this face lacks, so it is left
        // undrawn.
        if (face.familyName() != own.familyName() || face.styleName() != own.styleName())
            continue;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < places.size(); ++i) {
            if (indexes[i] == 0)
                continue;
            glyphs.append(indexes[i]);
            positions.append(places[i]);
        }
        if (glyphs.isEmpty())
            continue;
        // Copying the run keeps its raw font and attributes; the glyphs left in keep their own
        // positions, so dropping one shifts none of the others.
        QGlyphRun drawn = run;
        drawn.setGlyphIndexes(glyphs);
        drawn.setPositions(positions);
        p.drawGlyphRun(origin, drawn);
    }
}

DotCell ChimeiSurface::blackDots() const
{
    DotCell cell;
    const int w = qMin(m_image.width(), DotCell::kSize), h = qMin(m_image.height(), DotCell::kSize);
    for (int j = 0; j < h; ++j) {
        // The mask leaves out the unused top byte of the pixel.
        const auto *line = reinterpret_cast<const QRgb *>(m_image.constScanLine(j));
        for (int i = 0; i < w; ++i)
            if ((line[i] & 0xFFFFFF) == 0)
                cell.set(i, j);
    }
    return cell;
}

// The reverse of blackDots(): black dots on white, which that method reads back as the same cell.
void ChimeiSurface::showDots(const DotCell &cell)
{
    if (m_image.isNull())
        return;
    m_image.fill(Qt::white);
    const int w = qMin(m_image.width(), DotCell::kSize), h = qMin(m_image.height(), DotCell::kSize);
    for (int j = 0; j < h; ++j) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(j));
        for (int i = 0; i < w; ++i)
            if (cell.dot(i, j))
                line[i] = 0xFF000000u;
    }
    touch();
}

void ChimeiSurface::fillDots(int x, int y, const DotCell &cell, int color)
{
    if (m_image.isNull())
        return;
    const QRgb dot = bgrColor(color).rgb();
    const int w = m_image.width(), h = m_image.height();
    // From surface to buffer columns. A cell wholly outside the buffer returns before touch(), so
    // it causes no repaint; one partly inside is clipped pixel by pixel below.
    x -= m_bufferFrom;
    if (x >= w || x + 3 * DotCell::kSize <= 0)
        return;
    for (int j = 0; j < DotCell::kSize; ++j) {
        if (!cell.rows[std::size_t(j)])
            continue;
        for (int dy = 0; dy < 2; ++dy) {
            const int py = y + 3 * j + dy;
            if (py < 0 || py >= h)
                continue;
            auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(py));
            for (int i = 0; i < DotCell::kSize; ++i) {
                if (!cell.dot(i, j))
                    continue;
                for (int dx = 0; dx < 2; ++dx) {
                    // A dot is 2 × 2 pixels on a pitch of 3, leaving a one-pixel gap: with x at
                    // 108, dot column 2 fills columns 114 and 115.
                    const int px = x + 3 * i + dx;
                    if (px >= 0 && px < w)
                        line[px] = dot;
                }
            }
        }
    }
    touch();
}

// Returns the asked columns at the given density, possibly with more around them; *first receives
// the surface column at which the returned image starts. The reference is to a member, so a later
// call or change can replace its content.
const QImage &ChimeiSurface::shown(qreal density, int fromX, int width, int *first)
{
    // In the buffer's columns from here on.
    fromX = std::clamp(fromX - m_bufferFrom, 0, m_image.width());
    width = std::clamp(width, 0, m_image.width() - fromX);
    *first = m_bufferFrom;
    if (density == 1.0 && fromX == 0 && width == m_image.width())
        return m_image;
    // The kept copy serves any range inside it at the same density. Its columns are relative to
    // the buffer, which holds because moving the buffer marks the copy stale.
    if (!m_shownStale && m_shownDensity == density && m_shownFrom <= fromX &&
        fromX + width <= m_shownFrom + m_shownWidth) {
        *first = m_bufferFrom + m_shownFrom;
        return m_shown;
    }
    // Ahead in the way a scroll goes (leftwards: the columns to the right come in).
    width = std::min(m_image.width() - fromX, width + kShownAhead);
    *first = m_bufferFrom + fromX;
    m_shownStale = false;
    m_shownDensity = density;
    m_shownFrom = fromX;
    m_shownWidth = width;
    // Edges as in the whole surface, so a part lines up with the part beside it.
    const auto edge = [density](int logical) { return int(std::lround(logical * density)); };
    const int h = m_image.height(), left = edge(m_bufferFrom + fromX);
    m_shown = QImage(qMax(1, edge(m_bufferFrom + fromX + width) - left), qMax(1, edge(h)), QImage::Format_RGB32);
    if (m_image.isNull() || width == 0) {
        m_shown.fill(bgrColor(m_BackColor));
        return m_shown;
    }
    for (int y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(m_image.constScanLine(y));
        for (int Y = edge(y); Y < edge(y + 1); ++Y) {
            auto *dst = reinterpret_cast<QRgb *>(m_shown.scanLine(Y));
            for (int x = fromX; x < fromX + width; ++x)
                for (int X = edge(m_bufferFrom + x); X < edge(m_bufferFrom + x + 1); ++X)
                    dst[X - left] = src[x];
        }
    }
    return m_shown;
}
